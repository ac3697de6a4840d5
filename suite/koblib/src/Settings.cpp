/*
 * Works out the store path and the lock wait in one pass of readSettings(): the INI file is read
 * first, then an environment variable that is set and not empty wins over the INI value, for each
 * setting on its own. The helpers turn an unset variable into an empty string, so emptiness stands
 * for absence throughout. Trouble is put into words in Settings::problem, and a Settings is still
 * returned.
 */
#include "Settings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "classlib/INIClass.h"

namespace koblib {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// HOME wins; the password database is asked only when it is unset or empty. The strings in `entry`
// point into `buffer`, so the folder must be copied out before returning, which the std::string
// does.
std::string home() {
    if (auto h = environment("HOME"); !h.empty()) return h;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return "";
}

// An XDG base folder: the variable when it holds an absolute path (the
// standard says to ignore relative ones), else the fallback under home.
std::string baseFolder(const char* variable, const char* underHome) {
    if (auto v = environment(variable); !v.empty() && v.front() == '/') return v;
    const auto h = home();
    return h.empty() ? "" : h + "/" + underHome;
}

// The whole text must be a non-negative int: "250" gives 250, while "", "250ms", "-1" and a number
// too big for int give nothing.
std::optional<int> milliseconds(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

Settings readSettings() {
    Settings settings;
    std::string iniStore, iniTimeout;
    if (const auto config = baseFolder("XDG_CONFIG_HOME", ".config"); !config.empty()) {
        const std::string folder = config + "/tezra";
        INIClass ini;
        ini.Init(folder + "/koblib.ini");
        iniStore = ini.Fetch("koblib", "store");
        if (!iniStore.empty() && iniStore.front() != '/') iniStore = folder + "/" + iniStore;
        iniTimeout = ini.Fetch("koblib", "timeout");
        ini.Kill();
    }

    // Taken as it stands: unlike the INI key, a relative path is not joined to a folder.
    if (auto named = environment("KOBLIB_STORE"); !named.empty()) {
        settings.storePath = named;
    } else if (!iniStore.empty()) {
        settings.storePath = iniStore;
    } else {
        settings.origin = StoreOrigin::Default;
        if (const auto data = baseFolder("XDG_DATA_HOME", ".local/share"); !data.empty())
            settings.storePath = data + "/tezra/koblib.sqlite";
        else
            settings.problem = "koblib: no home folder for the default store";
    }

    auto timeout = environment("KOBLIB_TIMEOUT");
    if (timeout.empty()) timeout = iniTimeout;
    if (!timeout.empty()) {
        if (const auto ms = milliseconds(timeout))
            settings.busyTimeoutMs = *ms;
        else
            settings.problem = "koblib: timeout \"" + timeout + "\" is not a number of " +
                               "milliseconds; waiting " + std::to_string(kDefaultBusyTimeoutMs);
    }
    return settings;
}

}  // namespace koblib
