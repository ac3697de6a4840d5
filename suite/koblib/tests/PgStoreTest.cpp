// The PostgreSQL store answers as the SQLite one does: the same changes made
// on both give back the same contents and the same answers to the security
// queries, Windows-1252 names included.

#include <gtest/gtest.h>

#include "Migrations.h"
#include "PgMigrations.h"
#include "PgServer.h"
#include "PgStore.h"
#include "SqliteStore.h"
#include "StoreFiles.h"

namespace koblib {
namespace {

const ServerSettings kSettings{{3000, 5000}, 2, std::chrono::milliseconds(0), std::nullopt};

// Names with quotes, semicolons, percent signs and Windows-1252 bytes,
// including the five it leaves undefined.
const std::string kOdd =
    "Pe\xF1"
    "a'; --%\x81\x8D\x8F\x90\x9D\x80";
const std::string kOddProcedure = "Polit:Definici\xF3n";

void fill(StoreBackend& store) {
    for (const char* group : {"ADM", "VEN"}) ASSERT_TRUE(store.addGroup(group, "\xC1rea").ok());
    ASSERT_TRUE(store.addUser("ana", std::string("ADM")).ok());
    ASSERT_TRUE(store.addUser("luis", std::nullopt).ok());
    ASSERT_TRUE(store.addUser(kOdd, std::string("VEN")).ok());
    const std::pair<GrantScope, Rights> grants[] = {
        {{Grantee::user("ana"), "TEZRA", "Tezra:TreeApp"}, {true, false, true, false}},
        {{Grantee::user("ana"), "TEZRA", std::nullopt}, {true, true, true, false}},
        {{Grantee::user("luis"), std::nullopt, std::nullopt}, {false, false, false, true}},
        {{Grantee::group("VEN"), std::nullopt, kOddProcedure}, {false, true, false, false}},
        {{Grantee::everyone(), std::nullopt, kOddProcedure}, {false, false, false, true}},
    };
    for (const auto& [scope, rights] : grants) ASSERT_TRUE(store.grant(scope, rights).ok());
    ASSERT_TRUE(store.setProcedureSecurity("Tezra:TreeApp", "TEZRA", true).ok());
    ASSERT_TRUE(
        store.setControl("ADM", "?loc:find", "Tezra:TreeApp", "TEZRA", ControlSetting::Disabled)
            .ok());
    ASSERT_TRUE(store.setControl("VEN", kOdd, kOddProcedure, "TEZRA", ControlSetting::Hidden).ok());
    ASSERT_TRUE(store.recordProcedure(kOddProcedure, "POLIT", "TEZRA", "O_POLDEF").ok());
    ASSERT_TRUE(store
                    .addCompany("01",
                                "Compa\xF1\xED"
                                "a")
                    .ok());
    ASSERT_TRUE(store.allowCompany(std::nullopt, "01").ok());
    ASSERT_TRUE(store.allowCompany(kOdd, "01").ok());
}

class PgStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KOBLIB_NEED_SERVER();
        database_ = std::make_unique<testing::TestDatabase>();
        sqlite_ = testing::newStore(folder_ / "koblib.sqlite");
        ASSERT_TRUE(sqlite_);
        fill(*sqlite_);
        const auto made = PgStore::create(database_->uri(), kSettings.timeouts);
        ASSERT_TRUE(made.ok()) << made.failure().reason;
        auto opened = PgStore::open(database_->uri(), kSettings);
        ASSERT_TRUE(opened.ok()) << opened.failure().reason;
        pg_ = std::move(opened.value());
        fill(*pg_);
    }

    testsupport::TemporaryFolder folder_;
    std::unique_ptr<testing::TestDatabase> database_;
    std::unique_ptr<SqliteStore> sqlite_;
    std::unique_ptr<PgStore> pg_;
};

TEST_F(PgStoreTest, TheSameChangesLeaveTheSameContents) {
    const auto contents = pg_->contents();
    ASSERT_TRUE(contents.ok()) << contents.failure().reason;
    EXPECT_EQ(contents.value(), sqlite_->contents().value());
    EXPECT_EQ(contents.value().users.front().name, kOdd);  // "P" sorts before "a"
}

TEST_F(PgStoreTest, TheSecurityQueriesAnswerAsTheSqliteStoreDoes) {
    const struct {
        const char* procedure;
        const char* application;
        std::string user;
    } grantCases[] = {
        {"Tezra:TreeApp", "TEZRA", "ana"},       // her own grant for the procedure
        {"tezra:treeapp", "TEZRA", "ana"},       // matched by the folded key
        {"Otro", "TEZRA", "ana"},                // her grant for every procedure
        {"Otro", "OTRA", "ana"},                 // none applies
        {"Otro", "OTRA", "luis"},                // his grant everywhere
        {"Polit:Definici\xF3n", "TEZRA", kOdd},  // the group's and everyone's
        {"POLIT:DEFINICI\xD3N", "TEZRA", kOdd},  // folded beyond ASCII
        {"Polit:Definici\xF3n", "TEZRA", "nadie"},
        {"Tezra:TreeApp", "TEZRA", std::string(200, 'x')},  // longer than the field
    };
    for (const auto& c : grantCases) {
        SCOPED_TRACE(std::string(c.procedure) + " " + c.application + " " + c.user);
        const auto pg = pg_->grantFor(c.procedure, c.application, c.user);
        ASSERT_TRUE(pg.ok()) << pg.failure().reason;
        EXPECT_EQ(pg.value(), sqlite_->grantFor(c.procedure, c.application, c.user).value());
    }
    for (const char* procedure : {"Tezra:TreeApp", "TEZRA:TREEAPP", "Otro"})
        EXPECT_EQ(pg_->securityDefined(procedure, "TEZRA").value(),
                  sqlite_->securityDefined(procedure, "TEZRA").value())
            << procedure;
    const std::tuple<std::string, std::string, std::string> controls[] = {
        {"ADM", "?LOC:FIND", "Tezra:TreeApp"},
        {"VEN", "?loc:find", "Tezra:TreeApp"},
        {"VEN", kOdd, kOddProcedure},
    };
    for (const auto& [group, control, procedure] : controls) {
        SCOPED_TRACE(group + " " + control);
        const auto pg = pg_->controlSetting(group, control, procedure, "TEZRA");
        ASSERT_TRUE(pg.ok()) << pg.failure().reason;
        EXPECT_EQ(pg.value(), sqlite_->controlSetting(group, control, procedure, "TEZRA").value());
    }
    for (const std::string& user : {std::string("ana"), std::string("luis"), kOdd})
        EXPECT_EQ(pg_->groupOf(user).value(), sqlite_->groupOf(user).value()) << user;
    // And the answers are there to compare, not empty on both sides.
    EXPECT_EQ(pg_->groupOf(kOdd).value(), "VEN");
    EXPECT_EQ(pg_->controlSetting("VEN", kOdd, kOddProcedure, "TEZRA").value(), "1 ");
}

TEST_F(PgStoreTest, AStoreIsMadeOnce) {
    const auto made = PgStore::create(database_->uri(), kSettings.timeouts);
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.failure().reason.find("already holds a KOBLIB store"), std::string::npos);
}

TEST_F(PgStoreTest, EveryCallAsksTheServerSoAnotherDesksChangeIsSeenAtOnce) {
    EXPECT_FALSE(pg_->securityDefined("Otro", "TEZRA").value());
    auto desk = database_->connect();
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->run("INSERT INTO procedure_security VALUES ('TEZRA', $1, 'Otro')",
                          {nameKey("Otro")}, "securing")
                    .ok());
    EXPECT_TRUE(pg_->securityDefined("otro", "TEZRA").value());
}

TEST(PgStoreOpenTest, DatabasesThatAreNoUsableStoreAreRefusedSayingWhy) {
    KOBLIB_NEED_SERVER();
    const struct {
        const char* name;
        const char* setup;  // our own SQL, run on the new database
        FailureKind kind;
        const char* says;
    } cases[] = {
        {"no store", "SELECT 1", FailureKind::NotAStore, "holds no KOBLIB store"},
        {"another program's mark",
         "CREATE TABLE koblib_store (application_id INTEGER, schema_version INTEGER);"
         " INSERT INTO koblib_store VALUES (7, 1)",
         FailureKind::NotAStore, "is not a KOBLIB store"},
        {"a newer schema", nullptr, FailureKind::Newer, "was written by a newer KOBLIB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestDatabase database;
        auto connection = database.connect();
        ASSERT_TRUE(connection);
        if (c.setup) {
            ASSERT_TRUE(connection->execute(c.setup, "preparing").ok());
        } else {
            ASSERT_TRUE(migrate(*connection, 0).ok());
            ASSERT_TRUE(
                connection->execute("UPDATE koblib_store SET schema_version = 99", "aging").ok());
        }
        const auto opened = PgStore::open(database.uri(), kSettings);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.failure().kind, c.kind);
        EXPECT_NE(opened.failure().reason.find(c.says), std::string::npos)
            << opened.failure().reason;
    }
}

}  // namespace
}  // namespace koblib
