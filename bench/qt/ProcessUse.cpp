/*
 * Reads the process's running totals from getrusage and its resident size from /proc, so a caller
 * measures a span by subtracting two readings.
 */
#include "ProcessUse.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

ProcessUse ProcessUse::now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto micros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    ProcessUse use;
    use.cpu = micros(u.ru_utime) + micros(u.ru_stime);
    use.wakeups = u.ru_nvcsw;
    return use;
}

std::int64_t ProcessUse::residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            std::int64_t kb = -1;
            status >> kb;
            return kb;
        }
        // Drops the rest of the line, so that the next read starts at a key again.
        status.ignore(1 << 12, '\n');
    }
    return -1;
}
