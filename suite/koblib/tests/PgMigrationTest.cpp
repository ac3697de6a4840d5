// The numbered migrations on a PostgreSQL store: a new store gets the whole
// schema and its mark, and a migration that fails leaves nothing behind.

#include <gtest/gtest.h>

#include "Migrations.h"
#include "PgMigrations.h"
#include "PgServer.h"
#include "PgStore.h"
#include "SchemaOne.h"

namespace koblib {
namespace {

// Brings PostgreSQL databases to the current schema from several starting points, then checks the
// result through SQL and the store's own questions. Some tests call migrate on a bare session;
// others let PgStore::open or the office's setUp apply what is missing. Each has its own database,
// dropped when its object goes, and skips when no server is configured. The helper here turns a
// query into text: a failure becomes its reason in brackets, and any row count but one becomes
// "(no row)", so a failed comparison shows what went wrong.
std::string one(PgSession& connection, const std::string& sql,
                const std::vector<PgValue>& values = {}) {
    auto result = connection.run(sql, values, "asking");
    if (!result.ok()) return "(" + result.failure().reason + ")";
    return result.value().rows() == 1 ? result.value().text(0, 0) : "(no row)";
}

TEST(PgMigrationTest, AnEmptyDatabaseGetsTheWholeSchemaAndItsMark) {
    KOBLIB_NEED_SERVER();
    testing::TestDatabase database;
    auto connection = database.connect();
    ASSERT_TRUE(connection);
    // The second argument is the schema version to start from: 0 means that no migration has been
    // applied yet.
    const auto migrated = migrate(*connection, 0);
    ASSERT_TRUE(migrated.ok()) << migrated.failure().reason;
    // The helper gives text for exactly one row, so this also checks that the mark is not written
    // twice.
    EXPECT_EQ(one(*connection, "SELECT application_id || ' ' || schema_version FROM koblib_store"),
              std::to_string(kStoreApplicationId) + " " + std::to_string(kSchemaVersion));
    for (const char* index : {"grants_scope", "grants_lookup", "users_by_group",
                              "control_security_by_procedure", "company_access_scope"}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(one(*connection, "SELECT count(*) FROM pg_indexes WHERE indexname = $1", {index}),
                  "1");
    }
    // An aggregate returns a row even when nothing matches, so an absent table reads as "0" and
    // not as "(no row)".
    EXPECT_EQ(one(*connection, "SELECT count(*) FROM pg_tables WHERE tablename = 'group_members'"),
              "0");
    // The schema's checks hold on this backend too.
    const auto bad = connection->run(
        "INSERT INTO grants (grantee_kind, grantee, may_add, may_change, may_delete, view_only)"
        " VALUES ('everyone', 'ana', 1, 1, 1, 0)",
        {}, "adding a grant");
    ASSERT_FALSE(bad.ok());
    // The kind matters because a lost connection would also make the insert fail; Refused shows
    // that the server turned the row down.
    EXPECT_EQ(bad.failure().kind, FailureKind::Refused);
    // A store up to date has nothing to apply.
    EXPECT_TRUE(migrate(*connection, kSchemaVersion).ok());
}

TEST(PgMigrationTest, ASchemaOneStoreIsBroughtUpToDateKeepingItsAnswers) {
    KOBLIB_NEED_SERVER();
    testing::TestDatabase database;
    auto connection = database.connect();
    ASSERT_TRUE(connection);
    // As the first version made it: its mark, migration 1 alone, its rows.
    ASSERT_TRUE(connection
                    ->execute("CREATE TABLE koblib_store (application_id INTEGER NOT NULL,"
                              " schema_version INTEGER NOT NULL)",
                              "marking")
                    .ok());
    // The mark must agree with the migrations run by hand, since it tells the store which ones are
    // still to come.
    ASSERT_TRUE(connection
                    ->run("INSERT INTO koblib_store VALUES ($1, 1)",
                          {std::to_string(kStoreApplicationId)}, "marking")
                    .ok());
    ASSERT_TRUE(connection->execute(postgresqlText(1), "making schema 1").ok());
    ASSERT_TRUE(connection->execute(testing::kSchemaOneRows, "filling it").ok());

    auto store = PgStore::open(database.uri(), {});
    ASSERT_TRUE(store.ok()) << store.failure().reason;
    // This session is not the store's, so it sees the new version only once the migration has been
    // committed.
    EXPECT_EQ(one(*connection, "SELECT schema_version FROM koblib_store"),
              std::to_string(kSchemaVersion));
    testing::expectSchemaOneAnswers(*store.value());
    // It can be changed like any store, counted, and opens again as it is.
    testing::expectChangesCounted(*store.value());
    EXPECT_TRUE(PgStore::open(database.uri(), {}).ok());
}

TEST(PgMigrationTest, TextsSortByTheirBytesWhateverTheDatabaseCollation) {
    KOBLIB_NEED_SERVER();
    // A collation that would put "a" before "B" and fold case.
    testing::TestDatabase database("TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'en-US'");
    auto connection = database.connect();
    ASSERT_TRUE(connection && migrate(*connection, 0).ok());
    for (const char* code : {"b", "B", "\xC3\xA9", "a"})
        ASSERT_TRUE(
            connection->run("INSERT INTO user_groups VALUES ($1, '')", {code}, "adding").ok());
    // The ORDER BY names no collation, so the order comes from the column itself. By first byte, B
    // is 42, a is 61, b is 62 and the accented letter is C3 in hexadecimal.
    EXPECT_EQ(one(*connection, "SELECT string_agg(code, ',' ORDER BY code) FROM user_groups"),
              "B,a,b,\xC3\xA9");
}

TEST(PgMigrationTest, AMigrationThatFailsLeavesNothingBehind) {
    KOBLIB_NEED_SERVER();
    testing::TestDatabase database;
    auto connection = database.connect();
    ASSERT_TRUE(connection);
    // A table already holding this name makes the migrations fail when they come to create their
    // own.
    ASSERT_TRUE(connection->execute("CREATE TABLE users (someone_elses TEXT)", "making").ok());
    const auto migrated = migrate(*connection, 0);
    ASSERT_FALSE(migrated.ok());
    EXPECT_NE(migrated.failure().reason.find("bringing its schema up to date"), std::string::npos);
    // PostgreSQL refuses further statements in a failed transaction, so a "0" here also shows that
    // it was rolled back; otherwise the reason would come back in brackets.
    EXPECT_EQ(one(*connection, "SELECT count(*) FROM pg_tables WHERE tablename = 'koblib_store'"),
              "0");
    EXPECT_EQ(one(*connection, "SELECT count(*) FROM pg_tables WHERE tablename = 'grants'"), "0");
    EXPECT_TRUE(connection->usable());
}

}  // namespace
}  // namespace koblib

namespace koblib {
namespace {

TEST(PgMigrationOfficeTest, AMigratedStoreGainsTheRolesGrantsAndKeepsItsAnswersAtEachDesk) {
    KOBLIB_NEED_SERVER();
    // NotYet creates only the owner role and the database, leaving room for an older schema to be
    // laid down first.
    testing::TestOffice office(testing::TestOffice::Store::NotYet);
    {
        // Schema 3, before there were roles, filled by the first version and
        // brought up to date since, as its owner made it.
        auto owner = PgSession::open(office.ownerUri(), {});
        // Connecting as the owner makes the tables belong to that role, which later has to alter
        // them and grant access to them.
        ASSERT_TRUE(owner.ok()) << owner.failure().reason;
        PgSession& connection = *owner.value();
        ASSERT_TRUE(connection
                        .execute("CREATE TABLE koblib_store (application_id INTEGER NOT NULL,"
                                 " schema_version INTEGER NOT NULL)",
                                 "marking")
                        .ok());
        ASSERT_TRUE(connection
                        .run("INSERT INTO koblib_store VALUES ($1, 1)",
                             {std::to_string(kStoreApplicationId)}, "marking")
                        .ok());
        ASSERT_TRUE(connection.execute(postgresqlText(1), "making schema 1").ok());
        ASSERT_TRUE(connection.execute(testing::kSchemaOneRows, "filling it").ok());
        for (int n = 2; n <= 3; ++n)
            ASSERT_TRUE(connection.execute(postgresqlText(n), "aging").ok());
        // Left at 1, the mark would say that migrations 2 and 3 were still to be applied.
        ASSERT_TRUE(connection.execute("UPDATE koblib_store SET schema_version = 3", "aging").ok());
    }
    // This must come before any newDesk: it opens the owner's store, which migrates it, and
    // newDesk maps roles through that same store.
    office.setUp();
    testing::expectSchemaOneAnswers(office.owned());

    auto ana = testing::TestOffice::open(office.newDesk(std::string("ana")));
    auto luis = testing::TestOffice::open(office.newDesk(std::string("luis")));
    ASSERT_TRUE(ana && luis);
    EXPECT_TRUE(ana->desk() && ana->readOnly());
    // The rights are in the order add, change, delete, view only: ana may add and delete here, but
    // not change.
    EXPECT_EQ(ana->grantFor("Tezra:TreeApp", "TEZRA", "ana").value(),
              (Rights{true, false, true, true}));
    EXPECT_EQ(ana->grantFor("Otro", "TEZRA", "ana").value(), (Rights{false, false, false, true}));
    EXPECT_EQ(luis->grantFor("Otro", "TEZRA", "luis").value(), (Rights{true, true, true, true}));
    // The lower-case name still finds the procedure, so its case does not matter.
    EXPECT_TRUE(ana->securityDefined("tezra:treeapp", "TEZRA").value());
    EXPECT_EQ(ana->groupOf("ana").value(), "ADM");
    // No stored setting is a successful answer with nothing in it, unlike the failure below for a
    // group that is not ana's.
    EXPECT_EQ(ana->controlSetting("ADM", "?Button4", "Tezra:TreeApp", "TEZRA").value(),
              std::nullopt);
    // What the role does not allow, it does not get.
    EXPECT_FALSE(ana->grantFor("Otro", "TEZRA", "luis").ok());
    EXPECT_FALSE(ana->controlSetting("VEN", "?Button4", "Tezra:TreeApp", "TEZRA").ok());
    EXPECT_FALSE(ana->contents().ok());
    // The lists of schema 7 come with their functions granted.
    ASSERT_TRUE(ana->recordStart("TEZRA", "ana", "TPOL:CONFIG").ok());
    EXPECT_EQ(ana->recentStarts("TEZRA", "ana").value(), std::vector<std::string>{"TPOL:CONFIG"});
    EXPECT_FALSE(ana->recentStarts("TEZRA", "luis").ok());
}

}  // namespace
}  // namespace koblib
