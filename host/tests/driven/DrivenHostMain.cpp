// The tests of a whole host inside a process: either the GoogleTest cases,
// or, with --driven-host first, the host itself (HostApp with the real
// libraries, offscreen) worked by a MenuWorker until it ends, as the child
// process that the journal tests start.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "HostApp.h"
#include "MenuWorker.h"
#include "Settings.h"
#include "classlib/INIClass.h"

namespace {

int runDrivenHost(QApplication& app, const std::vector<std::string>& arguments) {
    INIClass ini;
    Settings settings;
    if (settings.parse(arguments, Settings::defaultConfigPath(), ini) != Settings::Outcome::Run) {
        std::cerr << "driven host: " << settings.error() << std::endl;
        return 2;
    }
    app.setQuitOnLastWindowClosed(false);
    const std::string folder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    HostApp host(settings, ini, folder);
    // The journal tests cut the journal at a byte taken from an earlier run.
    host.leaveTreeStartsForTesting();
    if (!host.start()) return host.exitCode();
    const auto worker = std::make_unique<MenuWorker>(host);
    const int code = app.exec();
    std::cout << "exit: " << code << std::endl;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool driven = argc > 1 && std::strcmp(argv[1], "--driven-host") == 0;
    QApplication app(argc, argv);
    if (driven) return runDrivenHost(app, std::vector<std::string>(argv + 2, argv + argc));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
