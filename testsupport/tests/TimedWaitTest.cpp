/*
 * Checks both timed waits, one on a condition variable and one that polls, in the two ways they
 * end: the time runs out, or another thread makes the predicate true.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testsupport/TimedWait.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST(TimedWait, AWaitThatIsNeverAnsweredSaysWhatItAwaited) {
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_lock lock(mutex);
    const auto waited = waitFor(changed, lock, 50ms, "the menu to close", [] { return false; });
    EXPECT_FALSE(waited);
    EXPECT_THAT(waited.message(), HasSubstr("gave up after 50 ms waiting for the menu to close"));

    const auto polled = pollFor(50ms, "the threads to end", [] { return false; });
    EXPECT_FALSE(polled);
    EXPECT_THAT(polled.message(), HasSubstr("waiting for the threads to end"));
}

TEST(TimedWait, AWaitEndsWhenAnotherThreadMakesItTrue) {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    // Atomic because pollFor is given no lock, whereas done is guarded by the mutex.
    std::atomic<bool> polled{false};
    std::thread other([&] {
        {
            std::lock_guard guard(mutex);
            done = true;
        }
        changed.notify_all();
        polled = true;
    });
    {
        std::unique_lock lock(mutex);
        // The other thread needs this mutex to set done, so the wait must release it while
        // blocked. A failed EXPECT still lets join() run below.
        EXPECT_TRUE(waitFor(changed, lock, 10s, "done", [&] { return done; }));
    }
    EXPECT_TRUE(pollFor(10s, "polled", [&] { return polled.load(); }));
    other.join();
}

}  // namespace
}  // namespace testsupport
