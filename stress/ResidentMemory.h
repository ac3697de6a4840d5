#pragma once

// The process's resident memory, for the soak tests' check that it stays
// flat. Under the address or thread sanitizer it cannot stay flat (freed
// memory is held in quarantine, shadow memory grows), so those builds leave
// the check to the leak checker.

#include <fstream>
#include <string>

namespace stress {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kResidentMemoryMeaningful = false;
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif

// VmRSS of /proc/self/status, in KiB; 0 when it cannot be read.
inline long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace stress
