/*
 * Chooses the folder by falling through the settings until one is usable, and turns a caller's
 * name into a single file name by replacing bytes. A variable set to an empty string counts as
 * unset.
 */
#include "HelpLocation.h"

#include <algorithm>
#include <cstdlib>

namespace zur {
namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool safeByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Keeps the name well inside the file system's 255-byte limit, temporary
// suffix included.
constexpr std::size_t kMaxStem = 200;

}  // namespace

HelpFolder helpFolder(std::string_view iniSetting) {
    if (const auto env = environment("ZUR_HELP_DIR"); !env.empty()) return {env, {}};
    if (!iniSetting.empty()) return {iniSetting, {}};

    std::filesystem::path data(environment("XDG_DATA_HOME"));
    // An unset XDG_DATA_HOME gives an empty path, which is not absolute, so both cases share this
    // branch.
    if (!data.is_absolute()) {
        const auto home = environment("HOME");
        if (home.empty())
            return {{},
                    "no help folder: neither ZUR_HELP_DIR, [zur] help_dir, XDG_DATA_HOME "
                    "nor HOME is set"};
        data = std::filesystem::path(home) / ".local" / "share";
    }
    return {data / "tezra" / "help", {}};
}

std::string helpFileName(std::string_view caller) {
    // Cut before replacing, which is one byte for one: at most 200 bytes plus the 5 of the suffix
    // make 205.
    std::string stem(caller.substr(0, kMaxStem));
    std::replace_if(
        stem.begin(), stem.end(), [](char c) { return !safeByte(c); }, '_');
    if (stem.empty()) stem = "ayuda";
    return stem + ".html";
}

}  // namespace zur
