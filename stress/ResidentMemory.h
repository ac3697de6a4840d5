#pragma once

// The process's resident memory, for the soak tests' check that it stays
// flat. Under the address or thread sanitizer or valgrind it cannot stay
// flat (freed memory is held in quarantine, shadow memory grows, valgrind
// keeps what it read of every library loaded), so there the check is left
// to the leak checker.

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace stress {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

inline bool residentMemoryMeaningful() {
    // Valgrind starts its programs with its own library preloaded.
    const char* preload = std::getenv("LD_PRELOAD");
    const bool valgrind =
        preload && std::string_view(preload).find("vgpreload") != std::string_view::npos;
    return !kSanitized && !valgrind;
}

// VmRSS of /proc/self/status, in KiB; 0 when it cannot be read.
inline long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace stress
