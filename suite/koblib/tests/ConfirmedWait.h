#pragma once

// For the tests that run with kept answers on and off: the settings of
// either, and a wait until a desk has handled the store's latest change.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "PgSession.h"
#include "Security.h"

namespace koblib::testing {

// A heartbeat short enough to keep the waits of a lost notification short.
inline constexpr int kTestHeartbeatMs = 200;

// The parameter's name for a test's report.
inline std::string keepingName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Kept" : "Asked";
}

inline std::int64_t changeCountOf(PgSession& reader) {
    const auto read = reader.run("SELECT value FROM change_counter", {}, "reading the counter");
    EXPECT_TRUE(read.ok()) << read.failure().reason;
    return read.ok() ? std::stoll(read.value().text(0, 0)) : -1;
}

// Waits until the desk's watch confirmed the counter `reader` reads now,
// when it keeps answers; the test fails when it never does.
inline void waitUntilHeard(Security& desk, PgSession& reader, bool keeping) {
    if (!keeping) return;
    const std::int64_t count = changeCountOf(reader);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (desk.confirmedChangeCount() != count) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the desk never confirmed the change counter " << count;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace koblib::testing
