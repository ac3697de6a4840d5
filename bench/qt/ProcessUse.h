#pragma once

// What the whole process has used so far, all its threads together. Every
// call is thread-safe.

#include <chrono>
#include <cstdint>

struct ProcessUse {
    std::chrono::microseconds cpu{0};  // user and system time
    std::int64_t wakeups = 0;          // times a thread blocked and was woken again

    static ProcessUse now();
    // The resident set (VmRSS) in kilobytes; -1 when it cannot be read.
    static std::int64_t residentKilobytes();
};
