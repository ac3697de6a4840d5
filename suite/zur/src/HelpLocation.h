#pragma once

// Where help documents are written. The folder is a setting, first found of:
// the environment variable ZUR_HELP_DIR; the [zur] help_dir that ZUR_INIT
// kept; $XDG_DATA_HOME/tezra/help, with ~/.local/share when XDG_DATA_HOME is
// unset or not absolute. A relative setting is taken from the current
// directory. The file name comes from the calling procedure's name, made safe
// so that the caller can never name a path.
//
// helpFolder reads the environment: thread-safe as long as nothing changes
// the environment meanwhile. helpFileName is thread-safe.

#include <filesystem>
#include <string>
#include <string_view>

namespace zur {

struct HelpFolder {
    std::filesystem::path folder;
    std::string failure;  // why there is none; empty when there is
};

// `iniSetting` is the help_dir that ZUR_INIT kept, empty for none.
HelpFolder helpFolder(std::string_view iniSetting);

// The caller's ASCII letters, digits, '-' and '_', every other byte as '_',
// then ".html": "Tezra:TreeApp" gives "Tezra_TreeApp.html", "../x" gives
// "___x.html". An empty name gives "ayuda.html".
std::string helpFileName(std::string_view caller);

}  // namespace zur
