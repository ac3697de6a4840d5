// Each user's favourites and last starts, on both backends, through the
// calls behind KOBLIB_Favourites, KOBLIB_SetFavourite, KOBLIB_RecentStarts
// and KOBLIB_RecordStart: their order, the ten kept, the names refused, and
// that none of it moves the change counter. A server out of reach answers
// nothing, and is not asked again within its back-off.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Backends.h"
#include "Security.h"
#include "StoreSettings.h"
#include "suite/testing/JournalFile.h"

namespace koblib {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Keys = std::vector<std::string>;

constexpr const char* kApp = "TEZRA";

class UserListsTest : public ::testing::TestWithParam<testing::Backend> {
  protected:
    void SetUp() override {
        KOBLIB_NEED_BACKEND(GetParam());
        backing_ = std::make_unique<testing::BackendStore>(GetParam());
        security_ = std::make_unique<Security>(testing::storeSettings(backing_->location(), 1000));
    }

    Keys favourites(const std::string& user = "ana", const std::string& app = kApp) {
        return security_->favourites(app, user).value_or(Keys{"(failed)"});
    }
    Keys recent(const std::string& user = "ana", const std::string& app = kApp) {
        return security_->recentStarts(app, user).value_or(Keys{"(failed)"});
    }
    std::int64_t changeCount() const {
        const auto count = backing_->open()->changeCount();
        EXPECT_TRUE(count.ok()) << count.failure().reason;
        return count.ok() ? count.value() : -1;
    }

    std::unique_ptr<testing::BackendStore> backing_;
    std::unique_ptr<Security> security_;
};
KOBLIB_ON_BOTH_BACKENDS(UserListsTest);

TEST_P(UserListsTest, FavouritesKeepTheOrderTheyWereAddedInAndEachOnce) {
    EXPECT_THAT(favourites(), ElementsAre());
    for (const char* key : {"TPOL:CONFIG", "COMUN:GRBWAD", "Polit:Definici\xF3n", "ZUR:BRWTHY"})
        ASSERT_TRUE(security_->setFavourite(kApp, "ana", key, true)) << key;
    // Again, with the padding of a fixed field: the one there stays where it is.
    EXPECT_TRUE(security_->setFavourite("TEZRA       ", "ana", "TPOL:CONFIG  ", true));
    EXPECT_THAT(favourites(),
                ElementsAre("TPOL:CONFIG", "COMUN:GRBWAD", "Polit:Definici\xF3n", "ZUR:BRWTHY"));

    EXPECT_TRUE(security_->setFavourite(kApp, "ana", "COMUN:GRBWAD", false));
    EXPECT_TRUE(security_->setFavourite(kApp, "ana", "NADA", false));         // never there: fine
    EXPECT_TRUE(security_->setFavourite(kApp, "ana", "COMUN:GRBWAD", true));  // back, last
    EXPECT_THAT(favourites(),
                ElementsAre("TPOL:CONFIG", "Polit:Definici\xF3n", "ZUR:BRWTHY", "COMUN:GRBWAD"));
    // Keys are compared as given: another case is another key.
    EXPECT_TRUE(security_->setFavourite(kApp, "ana", "tpol:config", false));
    EXPECT_EQ(favourites().size(), 4u);

    // Another user's, and another application's, are lists of their own.
    EXPECT_THAT(favourites("luis"), ElementsAre());
    EXPECT_THAT(favourites("ana", "OTRA"), ElementsAre());
    EXPECT_TRUE(security_->setFavourite("OTRA", "ana", "ZUR:BRWTHY", true));
    EXPECT_THAT(favourites("ana", "OTRA"), ElementsAre("ZUR:BRWTHY"));
    EXPECT_EQ(favourites().size(), 4u);
}

TEST_P(UserListsTest, RecentStartsAreTheLastTenTheLastFirstEachOnce) {
    EXPECT_THAT(recent(), ElementsAre());
    for (int n = 1; n <= 11; ++n)
        ASSERT_TRUE(security_->recordStart(kApp, "ana", "K" + std::to_string(n)));
    EXPECT_THAT(recent(),
                ElementsAre("K11", "K10", "K9", "K8", "K7", "K6", "K5", "K4", "K3", "K2"));
    // K1 is gone from the store, not only from the list.
    backing_->runAsAnotherProgram("DELETE FROM recent_starts WHERE menu_key = 'K11'");
    EXPECT_THAT(recent(), ElementsAre("K10", "K9", "K8", "K7", "K6", "K5", "K4", "K3", "K2"));
    ASSERT_TRUE(security_->recordStart(kApp, "ana", "K11"));
    // One started again moves to the front and is not listed twice.
    ASSERT_TRUE(security_->recordStart(kApp, "ana", "K5"));
    ASSERT_TRUE(security_->recordStart(kApp, "ana", "K5"));
    EXPECT_THAT(recent(),
                ElementsAre("K5", "K11", "K10", "K9", "K8", "K7", "K6", "K4", "K3", "K2"));
    ASSERT_TRUE(security_->recordStart(kApp, "ana", "K12"));
    EXPECT_THAT(recent(),
                ElementsAre("K12", "K5", "K11", "K10", "K9", "K8", "K7", "K6", "K4", "K3"));
    EXPECT_THAT(recent("luis"), ElementsAre());
    ASSERT_TRUE(security_->recordStart(kApp, "luis", "K1"));
    EXPECT_THAT(recent("luis"), ElementsAre("K1"));
    EXPECT_EQ(recent().front(), "K12");
}

TEST_P(UserListsTest, ANameThatCannotBeStoredIsRefusedSaidAndWritesNothing) {
    ASSERT_TRUE(security_->setFavourite(kApp, "ana", "TPOL:CONFIG", true));
    ASSERT_TRUE(security_->recordStart(kApp, "ana", "TPOL:CONFIG"));
    // A key of 128 characters is the longest kept.
    const std::string longest(128, 'K');
    EXPECT_TRUE(security_->setFavourite(kApp, "ana", longest, true));
    EXPECT_TRUE(security_->setFavourite(kApp, "ana", longest, false));
    struct Case {
        std::string application, user, key;
        std::string why;  // what the refusal says, with no quotes, which the journal escapes
    };
    const Case cases[] = {
        {kApp, "ana", longest + "K", "is longer than its 128 characters"},
        {kApp, "ana", "", "the menu key cannot be empty"},
        {kApp, "ana", "   ", "the menu key cannot be empty"},
        {kApp, std::string(256, 'a'), "TPOL:CONFIG", "is longer than its 255 characters"},
        {kApp, "", "TPOL:CONFIG", "the user cannot be empty"},
        {"TEZRA       X", "ana", "TPOL:CONFIG", "is longer than its 12 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.application + "|" + c.user + "|" + c.key);
        suite::testing::JournalFile journal;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(security_->setFavourite(c.application, c.user, c.key, true));
        EXPECT_FALSE(security_->setFavourite(c.application, c.user, c.key, false));
        EXPECT_FALSE(security_->recordStart(c.application, c.user, c.key));
        const bool listable = c.key == "TPOL:CONFIG";  // a list has no key to refuse
        EXPECT_EQ(security_->favourites(c.application, c.user).has_value(), !listable);
        EXPECT_EQ(security_->recentStarts(c.application, c.user).has_value(), !listable);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(said, HasSubstr(c.why));
        for (const char* call : {"KOBLIB_SetFavourite", "KOBLIB_RecordStart"})
            for (const auto& line : journal.entriesOf(call)) {
                EXPECT_THAT(line, HasSubstr(R"("answer":0,"refused":"koblib: )"));
                EXPECT_THAT(line, HasSubstr(c.why));
            }
    }
    EXPECT_THAT(favourites(), ElementsAre("TPOL:CONFIG"));
    EXPECT_THAT(recent(), ElementsAre("TPOL:CONFIG"));
}

TEST_P(UserListsTest, NoneOfItMovesTheChangeCounter) {
    ASSERT_TRUE(backing_->open()->addUser("ana", std::nullopt).ok());
    const std::int64_t before = changeCount();
    ASSERT_TRUE(security_->setFavourite(kApp, "ana", "TPOL:CONFIG", true));
    ASSERT_TRUE(security_->setFavourite(kApp, "ana", "ZUR:BRWTHY", true));
    ASSERT_TRUE(security_->setFavourite(kApp, "ana", "TPOL:CONFIG", false));
    for (int n = 1; n <= 12; ++n)
        ASSERT_TRUE(security_->recordStart(kApp, "ana", "K" + std::to_string(n % 11)));
    ASSERT_EQ(favourites().size(), 1u);
    ASSERT_EQ(recent().size(), 10u);
    EXPECT_EQ(changeCount(), before);
    // Removing the user takes the user's lists along, and that is counted.
    ASSERT_TRUE(backing_->open()->removeUser("ana").ok());
    EXPECT_GT(changeCount(), before);
    EXPECT_THAT(favourites(), ElementsAre());
    EXPECT_THAT(recent(), ElementsAre());
}

TEST_P(UserListsTest, EveryCallWritesItsJournalLine) {
    suite::testing::JournalFile journal;
    ASSERT_TRUE(journal.opened());
    security_->setFavourite("TEZRA       ", "ana", "TPOL:CONFIG", true);
    security_->recordStart("TEZRA       ", "ana", "TPOL:CONFIG");
    security_->favourites("TEZRA       ", "ana");
    security_->recentStarts("TEZRA       ", "ana");
    const std::string who = R"("application":"TEZRA","user":"ana",)";
    EXPECT_THAT(journal.entries(),
                ElementsAre(R"("entry":"KOBLIB_SetFavourite",)" + who +
                                R"("key":"TPOL:CONFIG","favourite":true,"answer":1,"refused":"")",
                            R"("entry":"KOBLIB_RecordStart",)" + who +
                                R"("key":"TPOL:CONFIG","answer":1,"refused":"")",
                            R"("entry":"KOBLIB_Favourites",)" + who +
                                R"("answer":1,"keys":1,"failClosed":false,"refused":"")",
                            R"("entry":"KOBLIB_RecentStarts",)" + who +
                                R"("answer":1,"keys":1,"failClosed":false,"refused":"")"));
}

// A loopback port that takes connections and never answers them, counting
// the connections made.
class SilentServer {
  public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        const bool listening =
            ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        EXPECT_TRUE(listening);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        for (const int c : taken_) ::close(c);
        ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    // The connections made since the last look.
    int connectionsMade() {
        int made = 0;
        for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0; ++made) taken_.push_back(c);
        return made;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> taken_;
};

TEST(UserListsUnreachableTest, AServerOutOfReachAnswersNothingAndIsNotAskedWithinItsBackOff) {
    SilentServer silent;
    Settings settings = testing::storeSettings(
        "postgresql://desk@127.0.0.1:" + std::to_string(silent.port()) + "/koblib", 1000);
    settings.connectTimeoutMs = 1000;
    settings.keepAnswers = 0;
    Security security(settings);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(security.favourites(kApp, "ana"), std::nullopt);  // waits for the connection
    EXPECT_EQ(silent.connectionsMade(), 1);
    // Within the back-off each call answers at once, without a connection.
    EXPECT_EQ(security.recentStarts(kApp, "ana"), std::nullopt);
    EXPECT_FALSE(security.setFavourite(kApp, "ana", "TPOL:CONFIG", true));
    EXPECT_FALSE(security.recordStart(kApp, "ana", "TPOL:CONFIG"));
    EXPECT_EQ(silent.connectionsMade(), 0);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("cannot be reached"));
}

}  // namespace
}  // namespace koblib
