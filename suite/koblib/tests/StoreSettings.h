#pragma once

// Settings that name a store and its lock wait, the rest as defaulted.

#include <string>

#include "Settings.h"

namespace koblib::testing {

inline Settings storeSettings(const std::string& path, int busyTimeoutMs,
                              StoreOrigin origin = StoreOrigin::Named) {
    Settings settings;
    settings.storePath = path;
    settings.origin = origin;
    settings.busyTimeoutMs = busyTimeoutMs;
    return settings;
}

}  // namespace koblib::testing
