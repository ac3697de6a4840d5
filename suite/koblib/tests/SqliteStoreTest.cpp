// The store file itself: how it is created, what it records about its
// version, and which files it refuses to trust.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SchemaOne.h"
#include "SqliteStore.h"
#include "StoreFiles.h"

namespace koblib {
namespace {

using testing::BadFile;
using testsupport::TemporaryFolder;

std::int64_t pragma(const std::string& path, const char* name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &statement, nullptr);
    const std::int64_t value =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    // The value is copied out before this, and the statement must go before the connection:
    // sqlite3_close refuses to close while a statement is still alive.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

TEST(SqliteStoreTest, ANewStoreIsMarkedVersionedAndPrivate) {
    TemporaryFolder folder;
    const std::string path = folder / "nested/folders/koblib.sqlite";
    ASSERT_TRUE(SqliteStore::create(path, Contents::Empty).ok());
    // Written aside and linked into place: nothing else is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(folder.path() / "nested/folders"))
        ++entries;
    // The nested folders did not exist before, so creating the store made them too, and a
    // temporary or journal file left behind would raise the count to 2.
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(pragma(path, "user_version"), SqliteStore::kSchemaVersion);
    EXPECT_EQ(pragma(path, "application_id"), SqliteStore::kApplicationId);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600, readable and
    // writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SqliteStoreTest, CreatingOverAnExistingFileLeavesItAlone) {
    TemporaryFolder folder;
    const std::string path = folder / "koblib.sqlite";
    testing::writeFile(path, "someone else's");
    // Demo contents are asked for so that a store written over the file would differ plainly from
    // the text already there.
    const auto made = SqliteStore::create(path, Contents::DemoDefaults);
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.failure().reason.find("already exists"), std::string::npos);
    EXPECT_EQ(testing::contentsOf(path), "someone else's");
}

TEST(SqliteStoreTest, UntrustedFilesAreRefusedAndLeftAsTheyWere) {
    // Two cases share NotAStore for different reasons: OtherDatabase never gets the application
    // id, while NoTables has the id and a version but none of the store's tables.
    const std::pair<BadFile, FailureKind> cases[] = {
        {BadFile::Missing, FailureKind::Missing},
        {BadFile::Empty, FailureKind::Empty},
        {BadFile::NotADatabase, FailureKind::NotADatabase},
        {BadFile::OtherDatabase, FailureKind::NotAStore},
        {BadFile::Newer, FailureKind::Newer},
        {BadFile::Corrupt, FailureKind::Corrupt},
        {BadFile::NoTables, FailureKind::NotAStore},
    };
    for (const auto& [bad, kind] : cases) {
        SCOPED_TRACE(testing::nameOf(bad));
        TemporaryFolder folder;
        const std::string path = folder / "koblib.sqlite";
        testing::makeBadFile(bad, path);
        // Existence is compared as well as bytes, because contentsOf gives "" for a missing file
        // and for an empty one. Bytes alone would not show that opening had created an empty file
        // in the Missing case.
        const bool existed = std::filesystem::exists(path);
        const std::string bytes = testing::contentsOf(path);

        const auto opened = SqliteStore::open(path, Opening::MustExist, 100);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.failure().kind, kind) << opened.failure().reason;
        EXPECT_NE(opened.failure().reason.find(path), std::string::npos);
        EXPECT_FALSE(opened.failure().passing());
        EXPECT_EQ(std::filesystem::exists(path), existed);
        EXPECT_EQ(testing::contentsOf(path), bytes);
    }
}

TEST(SqliteStoreTest, AFolderIsNotAStore) {
    TemporaryFolder folder;
    // CreateIfMissing must not help here: the path exists, so it is neither missing nor free to be
    // created, and the folder is reported as something that is no database.
    const auto opened = SqliteStore::open(folder.path().string(), Opening::CreateIfMissing, 100);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.failure().kind, FailureKind::NotADatabase);
}

// checkFile compares the file now at the path with the one this store opened. An empty answer
// means they are the same; otherwise it holds the failure.
TEST(SqliteStoreTest, TheFileIsCheckedAgainstTheOneOpened) {
    TemporaryFolder folder;
    const std::string path = folder / "koblib.sqlite";
    auto store = testing::newStore(path);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->checkFile());

    // Rewritten in place is still the same file; another file moved there is not.
    ASSERT_TRUE(store->addCompany("01", "Uno").ok());
    EXPECT_FALSE(store->checkFile());
    ASSERT_TRUE(SqliteStore::create(folder / "other.sqlite", Contents::Empty).ok());
    // Both files are in one folder, so the rename swaps the name in a single step. The store keeps
    // its old file open, which no longer has a name, and only a look at the path can reveal the
    // change.
    std::filesystem::rename(folder / "other.sqlite", path);
    ASSERT_TRUE(store->checkFile());
    EXPECT_EQ(store->checkFile()->kind, FailureKind::Replaced);

    std::filesystem::remove(path);
    ASSERT_TRUE(store->checkFile());
    // A path with no file left is reported as Replaced too, not as Missing, which is the kind
    // opening such a path gives.
    EXPECT_EQ(store->checkFile()->kind, FailureKind::Replaced);
}

TEST(SqliteStoreTest, ControlSettingsAreTwoCharacters) {
    TemporaryFolder folder;
    auto store = testing::newStore(folder / "koblib.sqlite");
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->addGroup("ADM", "").ok());
    // Lengths 0, 1 and 3 surround the one accepted length, 2.
    for (const char* wrong : {"", "1", "1DX"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(store->setControlText("ADM", "?LIST1", "Tezra:TreeApp", "TEZRA", wrong).ok());
    }
    // Windows-1252 letters are one character each in the file too.
    ASSERT_TRUE(store->setControlText("ADM", "?LIST1", "Tezra:TreeApp", "TEZRA", "\xD1\xE1").ok());
    // The setting is asked for in another case than it was stored in, ?list1 for ?LIST1, and must
    // still be found. The two letters would take four bytes in UTF-8, so a length check on
    // converted text would have refused them, and the value has to come back as the same two
    // bytes.
    const auto setting = store->controlSetting("ADM", "?list1", "TEZRA:TREEAPP", "TEZRA");
    ASSERT_TRUE(setting.ok());
    EXPECT_EQ(setting.value(), "\xD1\xE1");
}

}  // namespace
}  // namespace koblib

namespace koblib {
namespace {

// A store as the first version of KOBLIB wrote it.
void writeSchemaOneStore(const std::string& path) {
    // The grants index pairs each IS NULL with an ifnull because SQLite's unique indexes treat
    // NULLs as distinct. Two rows with application NULL, user 'ANA' and procedure NULL both give
    // the key (1, '', 0, 'ANA', 1, ''), so the second is refused, while an empty string still
    // differs from NULL. The version is set after the tables exist, and the rows are appended
    // last.
    testing::executeSql(path, std::string(R"sql(
        PRAGMA application_id = 1263485489;
        CREATE TABLE procedures (application TEXT NOT NULL, name_key TEXT NOT NULL,
            name TEXT NOT NULL, module TEXT NOT NULL, underscore_name TEXT NOT NULL,
            PRIMARY KEY (application, name_key)) WITHOUT ROWID;
        CREATE TABLE grants (application TEXT, user_name TEXT, procedure_key TEXT,
            may_add INTEGER NOT NULL, may_change INTEGER NOT NULL, may_delete INTEGER NOT NULL,
            view_only INTEGER NOT NULL);
        CREATE UNIQUE INDEX grants_scope ON grants (application IS NULL, ifnull(application, ''),
            user_name IS NULL, ifnull(user_name, ''), procedure_key IS NULL,
            ifnull(procedure_key, ''));
        CREATE TABLE procedure_security (application TEXT NOT NULL, procedure_key TEXT NOT NULL,
            PRIMARY KEY (application, procedure_key)) WITHOUT ROWID;
        CREATE TABLE user_groups (code TEXT PRIMARY KEY, description TEXT NOT NULL) WITHOUT ROWID;
        CREATE TABLE group_members (user_name TEXT PRIMARY KEY, group_code TEXT NOT NULL
            REFERENCES user_groups (code) ON DELETE CASCADE) WITHOUT ROWID;
        CREATE TABLE control_security (application TEXT NOT NULL, group_code TEXT NOT NULL,
            procedure_key TEXT NOT NULL, control_key TEXT NOT NULL, setting TEXT NOT NULL,
            PRIMARY KEY (application, group_code, procedure_key, control_key)) WITHOUT ROWID;
        CREATE TABLE companies (code TEXT PRIMARY KEY, name TEXT NOT NULL) WITHOUT ROWID;
        CREATE TABLE company_access (user_name TEXT, company_code TEXT NOT NULL
            REFERENCES companies (code) ON DELETE CASCADE);
        PRAGMA user_version = 1;
    )sql") + testing::kSchemaOneRows);
}

TEST(StoreMigrationTest, ASchemaOneStoreIsBroughtUpToDateKeepingItsAnswers) {
    TemporaryFolder folder;
    const std::string path = folder / "koblib.sqlite";
    writeSchemaOneStore(path);
    auto store = testing::openStore(path);
    ASSERT_NE(store, nullptr);
    // Read from the file while the store is still open, so the new version must already be
    // committed by the time opening returns.
    EXPECT_EQ(pragma(path, "user_version"), SqliteStore::kSchemaVersion);

    testing::expectSchemaOneAnswers(*store);
    // It can be changed like any store, counted, and opens again as it is.
    testing::expectChangesCounted(*store);
    // Closed first, so that the second opening starts from the file alone and meets a store
    // already at the current version.
    store.reset();
    EXPECT_NE(testing::openStore(path), nullptr);
}

TEST(SqliteStoreTest, ANewStoreTakesNoWalFilesLeftBesideARemovedOne) {
    TemporaryFolder folder;
    const std::string path = folder / "koblib.sqlite";
    {
        auto old = testing::newStore(path);
        ASSERT_TRUE(old->addGroup("OLD", "").ok());
        // Another program's write, still in the log when the store goes away.
        testing::executeSql(path,
                            "PRAGMA wal_autocheckpoint = 0; INSERT INTO user_groups VALUES "
                            "('WAL', '')");
        const std::string log = testing::contentsOf(path + "-wal");
        std::filesystem::remove(path);
        testing::writeFile(path + "-wal", log);
    }
    auto store = testing::newStore(path);
    ASSERT_NE(store, nullptr);
    // Neither OLD, added to the removed store, nor WAL, inserted beside it, may turn up: the new
    // store shares only its path with them.
    EXPECT_TRUE(store->groups().value().empty());
}

// Each kind of name fits up to its width and is refused past it, never cut.
TEST(SqliteStoreTest, NamesLongerThanTheirFieldsAreRefused) {
    TemporaryFolder folder;
    auto store = testing::newStore(folder / "koblib.sqlite");
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->addGroup("G", "").ok());
    ASSERT_TRUE(store->addCompany("C", "").ok());
    struct Case {
        // The longest name accepted, in characters; the refusal has to quote this number.
        std::size_t width;
        bool padded;  // trailing blanks are padding; a user's are part of the name
        // Puts the name under test into one field and fixes the rest. The lambdas hold `store` by
        // reference, so it must outlive the cases.
        std::function<Outcome<Done>(const std::string&)> change;
    };
    // The second case varies the description of group G, which already exists, so adding a group
    // again under its own code has to succeed.
    const std::vector<Case> cases = {
        {4, true, [&](const std::string& n) { return store->addGroup(n, ""); }},
        {60, true, [&](const std::string& n) { return store->addGroup("G", n); }},
        {255, false, [&](const std::string& n) { return store->addUser(n, {}); }},
        {12, true, [&](const std::string& n) { return store->setProcedureSecurity("P", n, true); }},
        {255, true,
         [&](const std::string& n) { return store->setProcedureSecurity(n, "A", true); }},
        {41, true,
         [&](const std::string& n) {
             return store->setControl("G", n, "P", "A", ControlSetting::Hidden);
         }},
        {40, true, [&](const std::string& n) { return store->recordProcedure("P", n, "A", ""); }},
        {255, true, [&](const std::string& n) { return store->recordProcedure("P", "M", "A", n); }},
        {10, true, [&](const std::string& n) { return store->addCompany(n, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Exactly the full width: for width 4 this is "aaax".
        EXPECT_TRUE(c.change(std::string(c.width - 1, 'a') + "x").ok());
        // Three blanks past the width: "bbbb   " passes for a group code, since the blanks are
        // dropped, but a user name of 255 letters and three blanks counts as 258 and is refused.
        EXPECT_EQ(c.change(std::string(c.width, 'b') + "   ").ok(), c.padded);
        // One character too many that is not a blank, so trimming cannot save it: "zzzz!" has five
        // for a width of 4.
        const auto refused = c.change(std::string(c.width, 'z') + "!");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.failure().kind, FailureKind::Refused);
        EXPECT_NE(refused.failure().reason.find("is longer than its " + std::to_string(c.width) +
                                                " characters; it is refused, not cut"),
                  std::string::npos);
    }
    // A name that cannot be stored matches nothing either.
    ASSERT_TRUE(store->setProcedureSecurity("P", "TEZRA", true).ok());
    // TEZRA and seven blanks fill the 12 characters, which leaves X as the 13th. A lookup that cut
    // the name and trimmed it would arrive at TEZRA, secured just above, and wrongly answer true.
    EXPECT_FALSE(store->securityDefined("P", "TEZRA       X").value());
}

}  // namespace
}  // namespace koblib

namespace koblib {
namespace {

// Each security call is one query that searches indexes: none reads a whole table.
TEST(SqliteStoreTest, TheSecurityQueriesSearchIndexes) {
    TemporaryFolder folder;
    auto store = testing::newStore(folder / "koblib.sqlite");
    ASSERT_NE(store, nullptr);
    // The plans are SQLite's own descriptions of how it would run the queries. Their order
    // matters, as the first is taken below to be the grant query.
    const auto plans = store->queryPlansForTesting();
    ASSERT_EQ(plans.size(), 4u);
    for (const auto& plan : plans) {
        SCOPED_TRACE(plan);
        EXPECT_NE(plan.find("SEARCH"), std::string::npos);
        // A walk through a whole index is also described as SCAN and the table's name, so this
        // rules that out as well as a walk through the table itself.
        for (const char* table : {"grants", "users", "procedure_security", "control_security"})
            EXPECT_EQ(plan.find("SCAN " + std::string(table)), std::string::npos);
    }
    // The grant query's six branches (user, group, everyone; the procedure
    // named or every one) each search one covering index.
    const std::string search =
        "SEARCH grants USING COVERING INDEX grants_lookup (grantee_kind=? AND grantee=? AND "
        "procedure_key=?)";
    // Counts every occurrence by searching again one character past the last hit. Three kinds of
    // grantee times two procedure keys make six; a branch that matched fewer columns, or had to
    // visit the table, would read differently and lower the count.
    int searches = 0;
    for (auto at = plans[0].find(search); at != std::string::npos;
         at = plans[0].find(search, at + 1))
        ++searches;
    EXPECT_EQ(searches, 6);
}

}  // namespace
}  // namespace koblib
