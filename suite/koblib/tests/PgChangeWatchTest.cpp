// The store's watch on its own: a reading of the counter confirms only for
// two heartbeats, whatever the listening connection is still waiting for.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "ChangeWatch.h"
#include "DelayProxy.h"
#include "PgServer.h"
#include "PgStore.h"

namespace koblib {
namespace {

// Waits for the watch to confirm something, or nothing; false at the deadline.
bool waitFor(const ChangeWatch& watch, bool confirming) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (watch.confirmed().has_value() != confirming) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(PgChangeWatchTest, AReadingOlderThanTwoHeartbeatsConfirmsNothingWhileTheLinkHangs) {
    KOBLIB_NEED_SERVER();
    testing::TestDatabase database;
    ASSERT_TRUE(PgStore::create(database.uri(), {}).ok());
    auto proxy = std::make_unique<testing::DelayProxy>(testing::portOf(database.uri()),
                                                       std::chrono::milliseconds(0));
    // Far longer to give up on a silent server than the heartbeat allows.
    ChangeWatch watch(testing::withPort(database.uri(), proxy->port()), {2000, 30000},
                      std::chrono::milliseconds(100));
    ASSERT_TRUE(waitFor(watch, true)) << "the watch never confirmed the counter";
    const auto first = watch.confirmed();
    proxy->hold(true);
    EXPECT_TRUE(waitFor(watch, false)) << "a hanging link kept confirming";
    // Cut, the link is seen lost at once and the watch stops waiting.
    proxy.reset();
    EXPECT_FALSE(watch.confirmed());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count, 0);
}

}  // namespace
}  // namespace koblib
