#pragma once

// How much the stress tests do. CI runs the defaults; `stress/run.sh full`
// sets the full counts through the same variables:
//   TEZRA_STRESS_EVENTS  events posted to the menu across its eight senders
//                        (default 1,000,000; full 10,000,000)
//   TEZRA_STRESS_CYCLES  menu open and close cycles, and library load and
//                        unload cycles (default 100; full 1,000)

#include <cstdlib>
#include <string>

namespace stress {

inline long countFromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (*end == '\0' && value > 0) ? value : fallback;
}

inline long eventCount() {
    return countFromEnvironment("TEZRA_STRESS_EVENTS", 1'000'000);
}

inline long cycleCount() {
    return countFromEnvironment("TEZRA_STRESS_CYCLES", 100);
}

}  // namespace stress
