#pragma once

// Where KOBLIB keeps its store and how long it waits for a locked one. Read
// once, when the library loads; not thread-safe (it reads the environment).
//
// The store is KOBLIB_STORE when set and not empty; else the key "store" of
// section [koblib] in $XDG_CONFIG_HOME/tezra/koblib.ini (~/.config when
// unset), a relative path there being taken from the INI file's folder; else
// the per-user default $XDG_DATA_HOME/tezra/koblib.sqlite (~/.local/share
// when unset). The wait is KOBLIB_TIMEOUT or the key "timeout", in
// milliseconds.

#include <cstdint>
#include <string>

namespace koblib {

enum class StoreOrigin : std::uint8_t {
    Named,    // a setting names it: it must exist
    Default,  // the per-user default: created on first use
};

inline constexpr int kDefaultBusyTimeoutMs = 2000;

struct Settings {
    std::string storePath;  // empty when no place could be worked out
    StoreOrigin origin = StoreOrigin::Named;
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
    std::string problem;  // why the path is empty, or what was wrong in a setting
};

Settings readSettings();

}  // namespace koblib
