// Favourites and recent starts on a server store are the person's own: a
// desk reads and writes only those of the suite user its role is mapped to,
// through the store's functions, and they follow the person to any desk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PgServer.h"
#include "PgStore.h"
#include "Security.h"
#include "StoreSettings.h"
#include "testsupport/ChildProcess.h"

namespace koblib {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Keys = std::vector<std::string>;

class PgUserListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KOBLIB_NEED_SERVER();
        office_ = std::make_unique<testing::TestOffice>();
        PgStore& owner = office_->owned();
        ASSERT_TRUE(owner.addUser("ana", std::nullopt).ok());
        ASSERT_TRUE(owner.addUser("luis", std::nullopt).ok());
        ASSERT_TRUE(owner.setFavourite("TEZRA", "luis", "ZUR:BRWTHY", true).ok());
        ASSERT_TRUE(owner.recordStart("TEZRA", "luis", "ZUR:BRWTHY").ok());
        anaUri_ = office_->newDesk(std::string("ana"));
    }

    // A user's lists as the owner reads them from the tables.
    Keys favouritesOf(const std::string& user) const {
        const auto keys = office_->owned().favourites("TEZRA", user);
        EXPECT_TRUE(keys.ok()) << keys.failure().reason;
        return keys.ok() ? keys.value() : Keys{};
    }
    Keys recentOf(const std::string& user) const {
        const auto keys = office_->owned().recentStarts("TEZRA", user);
        EXPECT_TRUE(keys.ok()) << keys.failure().reason;
        return keys.ok() ? keys.value() : Keys{};
    }
    std::int64_t changeCount() const {
        const auto count = office_->owned().changeCount();
        EXPECT_TRUE(count.ok()) << count.failure().reason;
        return count.ok() ? count.value() : -1;
    }

    static testsupport::ChildOutcome psql(const std::string& uri, const std::string& sql) {
        return testsupport::ChildProcess::run(
            {testing::psqlPath(), uri, "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c", sql});
    }

    std::unique_ptr<testing::TestOffice> office_;
    std::string anaUri_;
};

TEST_F(PgUserListsTest, ADesksListsAreItsUsersAndFollowThePersonToAnotherDesk) {
    // The same person at another desk, with a role of its own; mapping it
    // is a change of rights.
    const std::string otherUri = office_->newDesk(std::string("ana"));
    const std::int64_t before = changeCount();
    Security desk(testing::storeSettings(anaUri_, 1000));
    EXPECT_EQ(desk.favourites("TEZRA", "ana"), Keys{});
    EXPECT_TRUE(desk.setFavourite("TEZRA", "ana", "TPOL:CONFIG", true));
    EXPECT_TRUE(desk.setFavourite("TEZRA", "ana", "COMUN:GRBWAD", true));
    EXPECT_TRUE(desk.setFavourite("TEZRA", "ana", "TPOL:CONFIG", false));
    EXPECT_TRUE(desk.recordStart("TEZRA", "ana", "TPOL:CONFIG"));
    EXPECT_TRUE(desk.recordStart("TEZRA", "ana", "COMUN:GRBWAD"));

    Security other(testing::storeSettings(otherUri, 1000));
    EXPECT_EQ(other.favourites("TEZRA", "ana"), Keys{"COMUN:GRBWAD"});
    EXPECT_EQ(other.recentStarts("TEZRA", "ana"), (Keys{"COMUN:GRBWAD", "TPOL:CONFIG"}));
    EXPECT_EQ(recentOf("ana"), (Keys{"COMUN:GRBWAD", "TPOL:CONFIG"}));
    EXPECT_THAT(favouritesOf("luis"), ElementsAre("ZUR:BRWTHY"));
    // No kept answer at any desk is dropped for them.
    EXPECT_EQ(changeCount(), before);
}

TEST_F(PgUserListsTest, ADeskClaimingAnotherUserReadsNothingAndWritesNothing) {
    Security desk(testing::storeSettings(anaUri_, 1000));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(desk.favourites("TEZRA", "luis"), std::nullopt);
    EXPECT_EQ(desk.recentStarts("TEZRA", "luis"), std::nullopt);
    EXPECT_FALSE(desk.setFavourite("TEZRA", "luis", "TPOL:CONFIG", true));
    EXPECT_FALSE(desk.setFavourite("TEZRA", "luis", "ZUR:BRWTHY", false));
    EXPECT_FALSE(desk.recordStart("TEZRA", "luis", "TPOL:CONFIG"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("answers for the suite user \"ana\", not \"luis\""));
    EXPECT_THAT(favouritesOf("luis"), ElementsAre("ZUR:BRWTHY"));
    EXPECT_THAT(recentOf("luis"), ElementsAre("ZUR:BRWTHY"));
    EXPECT_THAT(favouritesOf("ana"), ElementsAre());
    EXPECT_THAT(recentOf("ana"), ElementsAre());
}

TEST_F(PgUserListsTest, ADeskReachesTheListsOnlyThroughTheStoresFunctions) {
    const std::string attempts[] = {
        "SELECT * FROM favourites",
        "SELECT * FROM recent_starts",
        "INSERT INTO favourites VALUES ('TEZRA', 'luis', 'X', 9)",
        "INSERT INTO recent_starts VALUES ('TEZRA', 'ana', 'X', 9)",
        "UPDATE recent_starts SET ordinal = 0",
        "DELETE FROM favourites",
        "TRUNCATE recent_starts",
        // Another user's, named outright.
        "SELECT * FROM koblib_desk_favourites('TEZRA', 'luis')",
        "SELECT koblib_desk_remove_favourite('TEZRA', 'luis', 'ZUR:BRWTHY')",
        "SELECT koblib_desk_record_start('TEZRA', 'luis', 'X')",
        // The functions only the store's own use.
        "SELECT koblib_check_menu_key('TEZRA', 'X')",
        "SELECT koblib_keep_recent_starts()",
        // Hostile arguments.
        "SELECT koblib_desk_add_favourite('TEZRA', NULL, repeat('x', 129))",
        "SELECT koblib_desk_add_favourite('TEZRA', NULL, '')",
        "SELECT koblib_desk_record_start(NULL, NULL, 'X')",
        "SELECT koblib_desk_record_start(repeat('T', 13), NULL, 'X')",
    };
    for (const std::string& sql : attempts) {
        SCOPED_TRACE(sql);
        const auto result = psql(anaUri_, sql);
        EXPECT_NE(result.exit, 0) << result.out;
        EXPECT_THAT(result.err, HasSubstr("ERROR"));
    }
    EXPECT_THAT(favouritesOf("luis"), ElementsAre("ZUR:BRWTHY"));
    EXPECT_THAT(recentOf("luis"), ElementsAre("ZUR:BRWTHY"));
    EXPECT_THAT(favouritesOf("ana"), ElementsAre());
    EXPECT_THAT(recentOf("ana"), ElementsAre());

    // Naming no one, the functions take the user from the role's mapping;
    // a table of the desk's own first on its search path changes nothing.
    const auto own = psql(anaUri_,
                          "SELECT koblib_desk_add_favourite('TEZRA', NULL, 'MIO');"
                          " CREATE TEMP TABLE favourites (application TEXT, user_name TEXT,"
                          " menu_key TEXT, ordinal BIGINT);"
                          " INSERT INTO pg_temp.favourites VALUES ('TEZRA', 'ana', 'FALSO', 0);"
                          " SET search_path = pg_temp, public;"
                          " SELECT * FROM koblib_desk_favourites('TEZRA', NULL);");
    ASSERT_EQ(own.exit, 0) << own.err;
    EXPECT_EQ(own.out, "\nMIO\n");  // the add gives back nothing, then the list
    EXPECT_THAT(favouritesOf("ana"), ElementsAre("MIO"));
}

}  // namespace
}  // namespace koblib
