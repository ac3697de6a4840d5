#pragma once

// Waits with a deadline, so that a lost event or a stuck thread fails the test
// in seconds, saying what it waited for, instead of hanging until CTest's
// timeout ends the whole program. Use them as
//   ASSERT_TRUE(waitFor(changed, lock, 10s, "the holder to load", [&] { ... }));

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>

namespace testsupport {

// Waits until `done` holds, checking it whenever `changed` is notified.
// `lock` holds the mutex that guards what `done` reads.
::testing::AssertionResult waitFor(std::condition_variable& changed,
                                   std::unique_lock<std::mutex>& lock,
                                   std::chrono::milliseconds within, std::string_view what,
                                   const std::function<bool()>& done);

// Checks `done` until it holds, at first every millisecond and then less
// often, up to every 50 ms: for states that nothing announces, such as a
// server that answers again.
::testing::AssertionResult pollFor(std::chrono::milliseconds within, std::string_view what,
                                   const std::function<bool()>& done);

}  // namespace testsupport
