// The exported calls' answers from a PostgreSQL store, asked by desks'
// roles, with answers kept and without: a change made elsewhere is the next
// answer once the desk has heard of it (at once, when every call asks).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ConfirmedWait.h"
#include "PgServer.h"
#include "PgStore.h"
#include "Security.h"
#include "StoreLocation.h"
#include "StoreSettings.h"
#include "kvor.h"

namespace koblib {
namespace {

// Reads the rights back from the four KVOR bytes where verify leaves them, in the order add,
// change, delete, view only. Only an exact 1 counts as granted.
Rights rightsInKvor() {
    return {KVOR_GetByte(KOB_A_ADI) == 1, KVOR_GetByte(KOB_A_MOD) == 1,
            KVOR_GetByte(KOB_A_BOR) == 1, KVOR_GetByte(KOB_A_VERONLY) == 1};
}

class SecurityPgTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        KOBLIB_NEED_SERVER();
        office_ = std::make_unique<testing::TestOffice>();
        auto owner = PgSession::open(office_->ownerUri(), {});
        ASSERT_TRUE(owner.ok()) << owner.failure().reason;
        owner_ = std::move(owner.value());
        change("INSERT INTO user_groups VALUES ('ADM', '')");
        change("INSERT INTO users VALUES ('ana', 'ADM'), ('luis', NULL)");
        // The procedure is given twice, as its nameKey and as spelled. The four figures at the end
        // are add, change, delete and view only, so 1, 0, 1, 0 reads back as {true, false, true,
        // false}.
        change(
            "INSERT INTO grants VALUES ('user', 'ana', 'TEZRA', $1, 'Tezra:TreeApp', 1, 0, 1, 0)",
            {nameKey("Tezra:TreeApp")});
        change("INSERT INTO control_security VALUES ('TEZRA', 'ADM', $1, 'x', $2, 'x', '1D')",
               {nameKey("Tezra:TreeApp"), nameKey("?loc:find")});
        ana_ = deskFor("ana");
        luis_ = deskFor("luis");
    }

    std::unique_ptr<Security> deskFor(const std::string& user) {
        Settings settings = testing::storeSettings(office_->newDesk(user), 1000);
        settings.connectTimeoutMs = 2000;
        settings.statementTimeoutMs = 2000;
        // The test parameter decides this: true runs every test with answers kept, false with each
        // call asking the server.
        settings.keepAnswers = GetParam() ? 1 : 0;
        settings.heartbeatMs = testing::kTestHeartbeatMs;
        return std::make_unique<Security>(settings);
    }

    // Until the desk has handled the latest change.
    void heard(Security& desk) { testing::waitUntilHeard(desk, *owner_, GetParam()); }

    // A change made straight on the server, by its owner.
    void change(const char* sql, const std::vector<PgValue>& values = {}) {
        // A failed ASSERT here leaves only this helper, so the caller goes on. When SetUp was the
        // caller, gtest then skips the test body.
        const auto done = owner_->run(sql, values, "changing");
        ASSERT_TRUE(done.ok()) << done.failure().reason;
    }

    // Members are destroyed last to first: the desks go before the owner's session, and the office
    // that both connect to goes last.
    std::unique_ptr<testing::TestOffice> office_;
    std::unique_ptr<PgSession> owner_;
    std::unique_ptr<Security> ana_, luis_;
};

TEST_P(SecurityPgTest, TheCallsAnswerFromTheServerAndSeeAChangeMadeElsewhere) {
    EXPECT_EQ(ana_->verify("TEZRA:TREEAPP", "TEZRA", "ana"), 1);
    EXPECT_EQ(rightsInKvor(), (Rights{true, false, true, false}));
    EXPECT_EQ(luis_->verify("Tezra:TreeApp", "TEZRA", "luis"), 0);
    EXPECT_EQ(ana_->controlSecurity("ADM", "?LOC:FIND", "Tezra:TreeApp", "TEZRA", -1), "1D");
    EXPECT_EQ(ana_->procedureSecurity("Tezra:TreeApp", "TEZRA"), "0");
    EXPECT_EQ(ana_->userGroup("ana"), "ADM ");

    // The NULLs leave application and procedure open, so luis gets view only everywhere.
    change("INSERT INTO grants VALUES ('user', 'luis', NULL, NULL, NULL, 0, 0, 0, 1)");
    change("INSERT INTO procedure_security VALUES ('TEZRA', $1, 'Tezra:TreeApp')",
           {nameKey("Tezra:TreeApp")});
    // Without this wait a desk that keeps answers could still give the 0 it gave luis above.
    heard(*luis_);
    EXPECT_EQ(luis_->verify("Tezra:TreeApp", "TEZRA", "luis"), 1);
    EXPECT_EQ(rightsInKvor(), (Rights{false, false, false, true}));
    EXPECT_EQ(luis_->procedureSecurity("Tezra:TreeApp", "TEZRA"), "1");
    change("DELETE FROM grants WHERE grantee = 'luis'");
    heard(*luis_);
    EXPECT_EQ(luis_->verify("Tezra:TreeApp", "TEZRA", "luis"), 0);

    // The name goes in as Windows-1252, where F3 is an accented o, and must be stored as UTF-8, C3
    // B3.
    ana_->record("Polit:Definici\xF3n", "POLIT", "TEZRA", "O_POLDEF");
    const auto named = owner_->run("SELECT name FROM procedures", {}, "reading");
    ASSERT_TRUE(named.ok());
    ASSERT_EQ(named.value().rows(), 1);
    EXPECT_EQ(named.value().text(0, 0), "Polit:Definici\xC3\xB3n");
}

TEST_P(SecurityPgTest, ThreadsThatAskAtOnceEachGetTheirOwnAnswer) {
    heard(*ana_);
    heard(*luis_);
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < 40; ++n) {
                // Each thread alternates between the desks: thread 0 starts with ana, thread 1
                // with luis. The expected answer is the flag itself, 1 for ana and 0 for luis, who
                // has no grant.
                const bool ana = (t + n) % 2 == 0;
                Security& desk = ana ? *ana_ : *luis_;
                if (desk.verify("Tezra:TreeApp", "TEZRA", ana ? "ana" : "luis") != ana) ++wrong;
                // This goes through ana's desk whichever user was picked, so that one object
                // serves all eight threads at once.
                if (ana_->controlSecurity("ADM", "?loc:find", "Tezra:TreeApp", "TEZRA", -1) != "1D")
                    ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Cache, SecurityPgTest, ::testing::Bool(), testing::keepingName);

}  // namespace
}  // namespace koblib
