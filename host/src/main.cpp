// tezra-host: the suite's demo frame with the policies menu.

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "HostApp.h"
#include "Settings.h"
#include "StopSignals.h"
#include "StorePassword.h"
#include "classlib/INIClass.h"

namespace {

// A variable set to nothing counts as unset. QT_QPA_PLATFORM counts as a display because whoever
// set it has already told Qt where to draw.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// The link names the running file however the program was called; argv[0], made absolute, serves
// only when the link cannot be read. Errors go to `failed`, so neither call throws for them.
std::string programFolder(const char* argv0) {
    std::error_code failed;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) exe = std::filesystem::absolute(argv0, failed);
    return exe.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    // Copied before hideStorePasswords is handed argv, so the parsing works on the arguments as
    // they were given.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    INIClass ini;
    Settings settings;
    // Help and version end with 0, a bad flag or settings file with 2, all before any Qt object
    // exists.
    switch (settings.parse(arguments, Settings::defaultConfigPath(), ini)) {
        case Settings::Outcome::ShowHelp:
            std::cout << Settings::usage();
            return 0;
        case Settings::Outcome::ShowVersion:
            std::cout << "tezra-host " TEZRA_VERSION "\n";
            return 0;
        case Settings::Outcome::BadFlag:
            std::cerr << "tezra-host: " << settings.error() << " (see tezra-host --help)\n";
            return 2;
        case Settings::Outcome::BadConfig:
            std::cerr << "tezra-host: " << settings.error() << "\n";
            return 2;
        case Settings::Outcome::Run:
            break;
    }
    // Read; now out of what others may see.
    if (hideStorePasswords(argc, argv))
        std::cerr << "tezra-host: the store's password was given in its URI; it is now hidden "
                     "from the process list and the environment, but others may have read it "
                     "before: keep it in a password file (PGPASSFILE, ~/.pgpass) or a service "
                     "file (PGSERVICEFILE) instead\n";
    if (!settings.problems().empty())
        std::cerr << "tezra-host: " << settings.problems().size() << " line(s) of "
                  << settings.configPath()
                  << " were ignored: each line must be [section] or key=value\n";

    if (!hasDisplay()) {
        if (!settings.given(Setting::Screenshot)) {
            std::cerr << "tezra-host: there is no display to show the menu on (DISPLAY and "
                         "WAYLAND_DISPLAY are unset).\n"
                         "Run it offscreen with QT_QPA_PLATFORM=offscreen, or save a picture "
                         "of the menu with --screenshot FILE.\n";
            return 2;
        }
        // Has to come before QApplication, which chooses its platform when it is built.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the host decides when it is done
    HostApp host(settings, ini, programFolder(argv[0]));
    if (!host.start()) return host.exitCode();
    // Follows the shell's convention for a process ended by a signal: SIGTERM, 15, gives 143.
    // Declared after the host its callback refers to, so it is destroyed first.
    StopSignals stopping([&host](int signal) { host.stop(128 + signal); });
    return app.exec();
}
