// Kept answers on a server store, and the same questions asked every time:
// whatever a desk kept, its first answer once it has heard of a change is
// the change, and while it can confirm nothing it asks or refuses.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "ConfirmedWait.h"
#include "DelayProxy.h"
#include "PgServer.h"
#include "PgStore.h"
#include "Security.h"
#include "StoreSettings.h"
#include "kvor.h"

namespace koblib {
namespace {

constexpr const char* kProcedure = "Tezra:TreeApp";

Rights rightsInKvor() {
    return {KVOR_GetByte(KOB_A_ADI) == 1, KVOR_GetByte(KOB_A_MOD) == 1,
            KVOR_GetByte(KOB_A_BOR) == 1, KVOR_GetByte(KOB_A_VERONLY) == 1};
}

// What the exported calls answer a desk of ana's.
struct Answers {
    std::uint8_t verify;
    Rights rights;
    std::string secured;
    std::string control;
    std::optional<std::string> group;
    friend bool operator==(const Answers&, const Answers&) = default;
};

std::ostream& operator<<(std::ostream& out, const Answers& a) {
    return out << "verify " << int(a.verify) << " rights " << a.rights.add << a.rights.change
               << a.rights.remove << a.rights.viewOnly << " secured '" << a.secured << "' control '"
               << a.control << "' group '" << a.group.value_or("(none)") << "'";
}

class PgKeptAnswersTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        KOBLIB_NEED_SERVER();
        office_ = std::make_unique<testing::TestOffice>();
        auto owner = PgSession::open(office_->ownerUri(), {});
        ASSERT_TRUE(owner.ok()) << owner.failure().reason;
        owner_ = std::move(owner.value());
        change("INSERT INTO user_groups VALUES ('ADM', ''), ('OPS', '')");
        change("INSERT INTO users VALUES ('ana', 'ADM'), ('luis', NULL)");
        change(
            "INSERT INTO grants VALUES ('user', 'ana', 'TEZRA', $1, 'Tezra:TreeApp', 1, 0, 1, 0)",
            {nameKey(kProcedure)});
        change("INSERT INTO control_security VALUES ('TEZRA', 'ADM', $1, 'x', $2, 'x', '1D')",
               {nameKey(kProcedure), nameKey("?loc:find")});
        anaUri_ = office_->newDesk("ana");
        ana_ = deskAt(anaUri_);
        luis_ = deskAt(office_->newDesk("luis"));
    }

    bool keeping() const { return GetParam(); }

    std::unique_ptr<Security> deskAt(const std::string& uri) const {
        Settings settings = testing::storeSettings(uri, 1000);
        settings.connectTimeoutMs = 2000;
        settings.statementTimeoutMs = 2000;
        settings.keepAnswers = keeping() ? 1 : 0;
        settings.heartbeatMs = testing::kTestHeartbeatMs;
        return std::make_unique<Security>(settings);
    }

    void change(const char* sql, const std::vector<PgValue>& values = {}) {
        const auto done = owner_->run(sql, values, "changing");
        ASSERT_TRUE(done.ok()) << done.failure().reason;
    }

    // Until the desk has handled the latest change.
    void heard(Security& desk) { testing::waitUntilHeard(desk, *owner_, keeping()); }

    Answers asked(Security& desk) {
        Answers a;
        a.verify = desk.verify(kProcedure, "TEZRA", "ana");
        a.rights = rightsInKvor();
        a.secured = desk.procedureSecurity(kProcedure, "TEZRA");
        a.control = desk.controlSecurity("ADM", "?loc:find", kProcedure, "TEZRA", -1);
        a.group = desk.userGroup("ana");
        return a;
    }

    // Asked twice: the second time from what was kept, when anything is.
    Answers askedTwice(Security& desk) {
        const Answers first = asked(desk);
        Answers again = asked(desk);
        EXPECT_EQ(again, first) << "a kept answer differs from the server's";
        return again;
    }

    std::unique_ptr<testing::TestOffice> office_;
    std::unique_ptr<PgSession> owner_;
    std::string anaUri_;
    std::unique_ptr<Security> ana_, luis_;
};

TEST_P(PgKeptAnswersTest, EachChangeIsTheFirstAnswerOnceTheDeskHasHeardOfIt) {
    const struct {
        const char* change;
        std::vector<PgValue> values;
        Answers expected;
    } cases[] = {
        {"UPDATE grants SET may_change = 1, may_delete = 0",
         {},
         {1, {true, true, false, false}, "0", "1D", "ADM "}},
        {"INSERT INTO procedure_security VALUES ('TEZRA', $1, 'Tezra:TreeApp')",
         {nameKey(kProcedure)},
         {1, {true, true, false, false}, "1", "1D", "ADM "}},
        {"UPDATE control_security SET setting = 'D '",
         {},
         {1, {true, true, false, false}, "1", "D ", "ADM "}},
        {"UPDATE users SET group_code = 'OPS' WHERE name = 'ana'",
         {},
         {1, {true, true, false, false}, "1", "1 ", "OPS "}},
        {"DELETE FROM grants", {}, {0, {}, "1", "1 ", "OPS "}},
    };
    heard(*ana_);
    EXPECT_EQ(askedTwice(*ana_), (Answers{1, {true, false, true, false}, "0", "1D", "ADM "}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        change(c.change, c.values);
        heard(*ana_);
        EXPECT_EQ(askedTwice(*ana_), c.expected);
    }
}

TEST_P(PgKeptAnswersTest, ARevokeOnOneDeskIsTheOthersFirstAnswerOnceItHeardOfIt) {
    auto admin = testing::TestOffice::open(office_->adminUri());
    ASSERT_TRUE(admin);
    change("INSERT INTO grants VALUES ('user', 'luis', 'TEZRA', $1, 'Tezra:TreeApp', 0, 0, 0, 1)",
           {nameKey(kProcedure)});
    heard(*luis_);
    EXPECT_EQ(luis_->verify(kProcedure, "TEZRA", "luis"), 1);
    EXPECT_EQ(luis_->verify(kProcedure, "TEZRA", "luis"), 1);
    const auto revoked = admin->revoke({{GranteeKind::User, "luis"}, "TEZRA", kProcedure});
    ASSERT_TRUE(revoked.ok()) << revoked.failure().reason;
    heard(*luis_);
    EXPECT_EQ(luis_->verify(kProcedure, "TEZRA", "luis"), 0);
    EXPECT_EQ(rightsInKvor(), Rights{});
}

TEST_P(PgKeptAnswersTest, AForgedNotificationChangesNoAnswer) {
    heard(*ana_);
    const Answers before = askedTwice(*ana_);
    // A desk may notify the channel with anything.
    auto forger = PgSession::open(anaUri_, {});
    ASSERT_TRUE(forger.ok()) << forger.failure().reason;
    for (const char* forged : {"NOTIFY koblib_change, '999999'", "NOTIFY koblib_change, '-1'",
                               "NOTIFY koblib_change, 'x'", "NOTIFY koblib_change"})
        ASSERT_TRUE(forger.value()->execute(forged, "forging").ok());
    change("UPDATE control_security SET setting = 'D '");
    heard(*ana_);
    if (keeping()) {
        EXPECT_EQ(ana_->confirmedChangeCount(), testing::changeCountOf(*owner_));
    }
    Answers expected = before;
    expected.control = "D ";
    EXPECT_EQ(askedTwice(*ana_), expected);
}

TEST_P(PgKeptAnswersTest, ARoleMappedToAnotherUserMovesTheCounter) {
    heard(*ana_);
    EXPECT_EQ(ana_->verify(kProcedure, "TEZRA", "ana"), 1);
    const std::string role =
        anaUri_.substr(anaUri_.find("://") + 3, anaUri_.find('@') - anaUri_.find("://") - 3);
    ASSERT_TRUE(office_->owned().mapRole(role, "luis").ok());
    heard(*ana_);
    // The server now refuses ana's questions from luis's role.
    EXPECT_EQ(ana_->verify(kProcedure, "TEZRA", "ana"), 0);
}

// The listening connection is cut and cannot come back: no notification
// of the revoke reaches the desk, which must ask, never answer what it kept.
TEST_P(PgKeptAnswersTest, TheListeningConnectionCutWhileAGrantIsRevokedNeverLeavesTheOldRight) {
    heard(*ana_);
    EXPECT_EQ(ana_->verify(kProcedure, "TEZRA", "ana"), 1);
    EXPECT_EQ(ana_->verify(kProcedure, "TEZRA", "ana"), 1);
    // The pool's connection stays; no new one is let in.
    testing::runAsSuperuser("ALTER DATABASE " + office_->database() + " CONNECTION LIMIT 0");
    testing::runAsSuperuser(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
        " WHERE application_name = 'koblib-watch' AND datname = '" +
        office_->database() + "'");
    change("DELETE FROM grants");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (keeping() && ana_->confirmedChangeCount() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(ana_->confirmedChangeCount(), std::nullopt);
    EXPECT_EQ(ana_->verify(kProcedure, "TEZRA", "ana"), 0);
    EXPECT_EQ(rightsInKvor(), Rights{});
    // Let in again, the watch comes back by itself and answers are kept again.
    testing::runAsSuperuser("ALTER DATABASE " + office_->database() + " CONNECTION LIMIT -1");
    heard(*ana_);
    EXPECT_EQ(ana_->verify(kProcedure, "TEZRA", "ana"), 0);
}

// The same order 20 ms from the server: a notification and the reading
// it leads to take their time, and nothing is answered from before them.
TEST_P(PgKeptAnswersTest, AtADistanceARevokeIsTheFirstAnswerOnceHeardOfToo) {
    const auto colon = anaUri_.rfind(':');
    const auto slash = anaUri_.find('/', colon);
    testing::DelayProxy proxy(std::stoi(anaUri_.substr(colon + 1, slash - colon - 1)),
                              std::chrono::milliseconds(20));
    ASSERT_NE(proxy.port(), 0);
    const auto far =
        deskAt(anaUri_.substr(0, colon + 1) + std::to_string(proxy.port()) + anaUri_.substr(slash));
    heard(*far);
    EXPECT_EQ(far->verify(kProcedure, "TEZRA", "ana"), 1);
    EXPECT_EQ(far->verify(kProcedure, "TEZRA", "ana"), 1);
    change("DELETE FROM grants");
    heard(*far);
    EXPECT_EQ(far->verify(kProcedure, "TEZRA", "ana"), 0);
    EXPECT_EQ(rightsInKvor(), Rights{});
}

// The link goes half-open: nothing is closed, nothing passes. What was
// kept stops counting once its confirmation is older than the heartbeat
// allows, and the question then asked is refused when it is not answered.
TEST_P(PgKeptAnswersTest, AHalfOpenLinkRefusesRightsOnceNothingIsConfirmed) {
    const auto colon = anaUri_.rfind(':');
    const auto slash = anaUri_.find('/', colon);
    testing::DelayProxy proxy(std::stoi(anaUri_.substr(colon + 1, slash - colon - 1)),
                              std::chrono::milliseconds(0));
    ASSERT_NE(proxy.port(), 0);
    const auto far =
        deskAt(anaUri_.substr(0, colon + 1) + std::to_string(proxy.port()) + anaUri_.substr(slash));
    heard(*far);
    EXPECT_EQ(far->verify(kProcedure, "TEZRA", "ana"), 1);
    proxy.hold(true);
    change("DELETE FROM grants");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (far->confirmedChangeCount() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(far->confirmedChangeCount(), std::nullopt);
    EXPECT_EQ(far->verify(kProcedure, "TEZRA", "ana"), 0);
    EXPECT_EQ(rightsInKvor(), Rights{});
    proxy.hold(false);
    heard(*far);
    EXPECT_EQ(far->verify(kProcedure, "TEZRA", "ana"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cache, PgKeptAnswersTest, ::testing::Bool(), testing::keepingName);

}  // namespace
}  // namespace koblib
