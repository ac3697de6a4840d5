#include "Settings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "Names.h"
#include "StoreLocation.h"
#include "classlib/INIClass.h"
#include "runtime/HandOver.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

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

std::optional<int> number(std::string_view text, int least, int most) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// One numeric setting: the variable, else the INI key's value, else the
// default; a value that is not a number in its range keeps the default and
// says so. The ranges keep every use in an int: sums of the timeouts, and
// milliseconds for poll, libpq and SQLite.
struct NumberSetting {
    const char* variable;
    const char* key;
    const char* what;
    int least;
    int most;
    int* target;
};

}  // namespace

Settings readSettings() {
    Settings settings;
    const NumberSetting numbers[] = {
        {"KOBLIB_TIMEOUT", "timeout", "milliseconds", 0, kMostTimeoutMs, &settings.busyTimeoutMs},
        {"KOBLIB_POOL_SIZE", "pool_size", "connections", 1, kMostPoolSize, &settings.poolSize},
        {"KOBLIB_CONNECT_TIMEOUT", "connect_timeout", "milliseconds", 0, kMostTimeoutMs,
         &settings.connectTimeoutMs},
        {"KOBLIB_STATEMENT_TIMEOUT", "statement_timeout", "milliseconds", 0, kMostTimeoutMs,
         &settings.statementTimeoutMs},
        {"KOBLIB_CACHE", "cache", "kept answers (0 off, 1 on)", 0, 1, &settings.keepAnswers},
        {"KOBLIB_HEARTBEAT", "heartbeat", "milliseconds", kLeastHeartbeatMs, kMostHeartbeatMs,
         &settings.heartbeatMs},
    };
    std::string iniStore;
    std::vector<std::string> iniNumbers(std::size(numbers));
    if (const auto config = baseFolder("XDG_CONFIG_HOME", ".config"); !config.empty()) {
        const std::string folder = config + "/tezra";
        settings.demoMarker = folder + "/koblib-demo-store";
        INIClass ini;
        ini.Init(folder + "/koblib.ini");
        iniStore = ini.Fetch("koblib", "store");
        if (!iniStore.empty() && iniStore.front() != '/' && !namesServer(iniStore))
            iniStore = folder + "/" + iniStore;
        for (std::size_t i = 0; i < std::size(numbers); ++i)
            iniNumbers[i] = ini.Fetch("koblib", numbers[i].key);
        ini.Kill();
    }

    // A host hands the store over in memory when it may carry a password.
    if (auto handed = rt::handedOver("KOBLIB_STORE"); handed && !handed->empty()) {
        settings.storePath = *handed;
    } else if (auto named = environment("KOBLIB_STORE"); !named.empty()) {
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

    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        const auto& n = numbers[i];
        auto text = environment(n.variable);
        // Named as the person wrote it: the variable, or the INI file's key.
        const std::string name = text.empty() ? n.key : n.variable;
        if (text.empty()) text = iniNumbers[i];
        if (text.empty()) continue;
        if (const auto value = number(text, n.least, n.most)) {
            *n.target = *value;
            continue;
        }
        if (!settings.problem.empty()) settings.problem += "\n";
        // Quoted with its control bytes escaped: it may be anything at all.
        settings.problem += "koblib: " + name + " " + quoted(rt::fromUtf8(text)) +
                            " is not a number of " + n.what + " from " + std::to_string(n.least) +
                            " to " + std::to_string(n.most) + "; keeping " +
                            std::to_string(*n.target);
    }
    return settings;
}

}  // namespace koblib
