// The connections a process shares: how many, who gets them, and how a
// server that goes away and comes back is met.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PgPool.h"
#include "PgServer.h"

namespace koblib {
namespace {

using testing::serverUri;

// Exercises a PgPool under contention, across a thread's end, and against a port where nothing
// listens. A lease holds its connection until it goes out of scope, so the tests' scopes decide
// when one can be reused. The helper here asks for the server process behind a lease; equal
// process ids mean the same connection.
std::string backendOf(PgPool::Lease& lease) {
    auto pid = lease->run("SELECT pg_backend_pid()", {}, "asking");
    return pid.ok() ? pid.value().text(0, 0) : "(" + pid.failure().reason + ")";
}

TEST(PgPoolTest, ThreadsShareNoMoreConnectionsThanThePoolHolds) {
    KOBLIB_NEED_SERVER();
    // Eight threads compete for two connections, and any failed acquire counts as wrong, so a
    // thread finding both taken must still be served.
    PgPool pool(serverUri(), {}, 2);
    std::atomic<int> wrong = 0, most = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                auto lease = pool.acquire();
                if (!lease.ok()) {
                    ++wrong;
                    continue;
                }
                // No two turns share a value: thread 3 on turn 7 sends 307, so an answer meant for
                // another thread would show.
                const std::string value = std::to_string(t * 100 + i);
                auto echoed = lease.value()->run("SELECT $1::text", {value}, "echoing");
                if (!echoed.ok() || echoed.value().text(0, 0) != value) ++wrong;
                int open = pool.openCount(), seen = most.load();
                // A failed exchange reloads seen, so the loop ends once the highest count is
                // recorded, by this thread or another.
                while (open > seen && !most.compare_exchange_weak(seen, open)) {
                }
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 2);
}

TEST(PgPoolTest, AConnectionIsKeptWhenItsThreadEnds) {
    KOBLIB_NEED_SERVER();
    PgPool pool(serverUri(), {}, 4);
    EXPECT_EQ(pool.openCount(), 0);  // nothing is opened before it is asked for
    std::string first;
    std::thread([&] {
        auto lease = pool.acquire();
        ASSERT_TRUE(lease.ok()) << lease.failure().reason;
        first = backendOf(lease.value());
    }).join();
    // The join has ended the first lease and made its process id readable here.
    auto lease = pool.acquire();
    ASSERT_TRUE(lease.ok());
    EXPECT_EQ(backendOf(lease.value()), first);
    EXPECT_EQ(pool.openCount(), 1);
}

TEST(PgPoolTest, AServerThatCannotBeReachedFailsAtOnceUntilTheBackOffEnds) {
    const std::string uri =
        "postgresql://desk@127.0.0.1:" + std::to_string(testing::freePort()) + "/koblib";
    // With an hour of back-off, the second acquire is certain to fall within it and must repeat
    // the first failure's reason.
    PgPool patient(uri, {1000, 1000}, 2, std::chrono::hours(1));
    auto first = patient.acquire();
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.failure().kind, FailureKind::Unreachable);
    auto again = patient.acquire();
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.failure().reason, first.failure().reason);
    EXPECT_EQ(patient.openCount(), 0);
}

}  // namespace
}  // namespace koblib
