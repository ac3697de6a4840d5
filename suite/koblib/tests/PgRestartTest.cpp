// A server stopped while a process uses it and started again: the pool drops
// the connections lost, the security calls fail closed saying why once, and
// the rights come back by themselves, with neither a new pool nor a new
// Security. The only test that stops its server, which is its own
// (KOBLIB_TEST_PG_RESTART_URI), so tests run at once never see theirs go.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "Names.h"
#include "PgPool.h"
#include "PgServer.h"
#include "PgStore.h"
#include "Security.h"
#include "StoreLocation.h"
#include "StoreSettings.h"
#include "kvor.h"
#include "testsupport/TimedWait.h"

namespace koblib {
namespace {

using ::testing::HasSubstr;

Rights rightsInKvor() {
    return {KVOR_GetByte(KOB_A_ADI) == 1, KVOR_GetByte(KOB_A_MOD) == 1,
            KVOR_GetByte(KOB_A_BOR) == 1, KVOR_GetByte(KOB_A_VERONLY) == 1};
}

TEST(PgRestartTest, AStoppedServerFailsClosedSayingWhyOnceAndIsUsedAgainWhenBack) {
    if (testing::restartServerUri().empty() || !std::getenv("KOBLIB_TEST_PG_CTL"))
        GTEST_SKIP() << "KOBLIB_TEST_PG_RESTART_URI and KOBLIB_TEST_PG_CTL are not set: run the "
                        "tests under suite/koblib/tests/pg/start-server.sh to include PostgreSQL";
    testing::TestDatabase database("", testing::restartServerUri());
    ASSERT_TRUE(PgStore::create(database.uri(), {}).ok());
    {
        auto desk = database.connect();
        ASSERT_TRUE(desk);
        ASSERT_TRUE(desk->execute("INSERT INTO user_groups VALUES ('ADM', '');"
                                  " INSERT INTO users VALUES ('ana', 'ADM')",
                                  "filling")
                        .ok());
        ASSERT_TRUE(desk->run("INSERT INTO grants VALUES"
                              " ('user', 'ana', 'TEZRA', $1, 'Tezra:TreeApp', 1, 0, 1, 0)",
                              {nameKey("Tezra:TreeApp")}, "granting")
                        .ok());
    }
    Settings settings = testing::storeSettings(database.uri(), 1000);
    settings.connectTimeoutMs = 2000;
    settings.statementTimeoutMs = 2000;
    Security security(settings);
    PgPool pool(database.uri(), {2000, 2000}, 2, std::chrono::milliseconds(0));
    ASSERT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 1);
    ASSERT_TRUE(pool.acquire().ok());
    ASSERT_EQ(pool.openCount(), 1);

    ASSERT_TRUE(testing::controlServer("stop -m fast"));
    {
        // The idle connection was lost with the server: it fails and is dropped.
        auto lease = pool.acquire();
        ASSERT_TRUE(lease.ok());
        auto asked = lease.value()->run("SELECT 1", {}, "asking");
        ASSERT_FALSE(asked.ok());
        EXPECT_EQ(asked.failure().kind, FailureKind::Unreachable) << asked.failure().reason;
    }
    EXPECT_EQ(pool.openCount(), 0);
    const auto down = pool.acquire();
    ASSERT_FALSE(down.ok());
    EXPECT_EQ(down.failure().kind, FailureKind::Unreachable);

    ::testing::internal::CaptureStderr();
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 0);
        EXPECT_EQ(rightsInKvor(), Rights{});
        EXPECT_EQ(security.procedureSecurity("Tezra:TreeApp", "TEZRA"), "1");
        EXPECT_EQ(security.controlSecurity("ADM", "?loc:find", "Tezra:TreeApp", "TEZRA", -1), "1 ");
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(testing::controlServer("start"));
    EXPECT_THAT(said, HasSubstr("koblib: store " + describeStore(database.uri()) + " "));
    EXPECT_THAT(said, HasSubstr("cannot be reached"));
    // Each reason once, however many calls met it: the lost connection's
    // and the refused one's.
    std::size_t lines = 0;
    for (char c : said) lines += c == '\n';
    EXPECT_LE(lines, 2u) << said;

    auto back = pool.acquire();
    ASSERT_TRUE(back.ok()) << back.failure().reason;
    EXPECT_TRUE(back.value()->run("SELECT 1", {}, "asking").ok());
    // Security's pool tries again once its back-off is over.
    int answer = 0;
    EXPECT_TRUE(testsupport::pollFor(std::chrono::seconds(15), "security to answer again", [&] {
        return (answer = security.verify("Tezra:TreeApp", "TEZRA", "ana")) != 0;
    }));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(rightsInKvor(), (Rights{true, false, true, false}));
}

}  // namespace
}  // namespace koblib
