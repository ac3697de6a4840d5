/*
 * Both waits return a GoogleTest result, so that a timeout carries its own message. waitFor()
 * leaves the waiting to the condition variable, while pollFor() sleeps between checks. Each checks
 * `done` at least once, even when `within` is 0.
 */
#include "testsupport/TimedWait.h"

#include <algorithm>
#include <thread>

namespace testsupport {

namespace {

::testing::AssertionResult gaveUp(std::chrono::milliseconds within, std::string_view what) {
    return ::testing::AssertionFailure()
           << "gave up after " << within.count() << " ms waiting for " << what;
}

}  // namespace

::testing::AssertionResult waitFor(std::condition_variable& changed,
                                   std::unique_lock<std::mutex>& lock,
                                   std::chrono::milliseconds within, std::string_view what,
                                   const std::function<bool()>& done) {
    // The mutex is released while waiting and held again whenever `done` runs and on return.
    if (changed.wait_for(lock, within, done)) return ::testing::AssertionSuccess();
    return gaveUp(within, what);
}

::testing::AssertionResult pollFor(std::chrono::milliseconds within, std::string_view what,
                                   const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    auto pause = std::chrono::milliseconds(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return gaveUp(within, what);
        std::this_thread::sleep_for(pause);
        // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
