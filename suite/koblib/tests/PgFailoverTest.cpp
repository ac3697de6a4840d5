// A store whose server is a primary with a synchronous hot standby, named
// by one multi-host URI: the primary dies, the standby is promoted, and the
// desks open with their rights again by themselves, none of them losing a
// change that was reported saved, whether they keep answers or not.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "ConfirmedWait.h"
#include "PgServer.h"
#include "PgStore.h"
#include "Security.h"
#include "StoreSettings.h"
#include "kvor.h"
#include "testsupport/ChildProcess.h"

namespace koblib {
namespace {

constexpr const char* kProcedure = "Tezra:TreeApp";

Rights rightsInKvor() {
    return {KVOR_GetByte(KOB_A_ADI) == 1, KVOR_GetByte(KOB_A_MOD) == 1,
            KVOR_GetByte(KOB_A_BOR) == 1, KVOR_GetByte(KOB_A_VERONLY) == 1};
}

// pg_ctl of the cluster the variable names, with the action.
bool control(const char* variable, const std::string& action) {
    const char* ctl = std::getenv(variable);
    return ctl && testsupport::ChildProcess::run(
                      {"/bin/sh", "-c", std::string(ctl) + " " + action + " >/dev/null 2>&1"},
                      {.timeout = std::chrono::seconds(120)})
                          .exit == 0;
}

std::unique_ptr<Security> deskAt(const std::string& uri, bool keeping) {
    Settings settings = testing::storeSettings(uri, 1000);
    settings.connectTimeoutMs = 2000;
    settings.statementTimeoutMs = 2000;
    settings.keepAnswers = keeping ? 1 : 0;
    settings.heartbeatMs = testing::kTestHeartbeatMs;
    return std::make_unique<Security>(settings);
}

TEST(PgFailoverTest, TheStandbyPromotedAnswersWithEveryChangeReportedSaved) {
    if (testing::pairServerUri().empty() || !std::getenv("KOBLIB_TEST_PG_PRIMARY_CTL"))
        GTEST_SKIP() << "KOBLIB_TEST_PG_PAIR_URI is not set: run the tests under "
                        "suite/koblib/tests/pg/start-server.sh";
    testing::TestOffice office(testing::TestOffice::Store::Made, testing::pairServerUri());
    auto owner = PgSession::open(office.ownerUri(), {});
    ASSERT_TRUE(owner.ok()) << owner.failure().reason;
    ASSERT_TRUE(owner.value()->execute("INSERT INTO users VALUES ('ana', NULL)", "filling").ok());
    auto admin = testing::TestOffice::open(office.adminUri());
    ASSERT_TRUE(admin);
    const GrantScope scope{Grantee::user("ana"), "TEZRA", kProcedure};
    ASSERT_TRUE(admin->grant(scope, {true, false, false, false}).ok());

    const std::string uri = office.newDesk("ana");
    const std::unique_ptr<Security> keeping = deskAt(uri, true), asking = deskAt(uri, false);
    testing::waitUntilHeard(*keeping, *owner.value(), true);
    for (Security* desk : {keeping.get(), asking.get()})
        EXPECT_EQ(desk->verify(kProcedure, "TEZRA", "ana"), 1);

    // Saved on the primary, and so on its synchronous standby, just before it dies.
    ASSERT_TRUE(admin->grant(scope, {true, true, false, false}).ok());
    testing::waitUntilHeard(*keeping, *owner.value(), true);
    admin.reset();
    owner.value().reset();
    ASSERT_TRUE(control("KOBLIB_TEST_PG_PRIMARY_CTL", "stop -m immediate"));
    // A server that cannot answer refuses every right.
    EXPECT_EQ(asking->verify(kProcedure, "TEZRA", "ana"), 0);
    ASSERT_TRUE(control("KOBLIB_TEST_PG_STANDBY_CTL", "promote"));

    for (Security* desk : {keeping.get(), asking.get()}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (desk->verify(kProcedure, "TEZRA", "ana") == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(rightsInKvor(), (Rights{true, true, false, false}));
    }
}

}  // namespace
}  // namespace koblib
