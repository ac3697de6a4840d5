// The store file itself: how it is created, what it records about its
// version, and which files it refuses to trust.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Store.h"
#include "TempFolder.h"

namespace koblib {
namespace {

using testing::BadFile;
using testing::TempFolder;

std::int64_t pragma(const std::string& path, const char* name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &statement, nullptr);
    const std::int64_t value =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

TEST(StoreTest, ANewStoreIsMarkedVersionedAndPrivate) {
    TempFolder folder;
    const std::string path = folder / "nested/folders/koblib.sqlite";
    ASSERT_TRUE(Store::create(path, Contents::Empty).ok());
    // Written aside and linked into place: nothing else is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(folder.path() / "nested/folders"))
        ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(pragma(path, "user_version"), Store::kSchemaVersion);
    EXPECT_EQ(pragma(path, "application_id"), Store::kApplicationId);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(StoreTest, CreatingOverAnExistingFileLeavesItAlone) {
    TempFolder folder;
    const std::string path = folder / "koblib.sqlite";
    testing::writeFile(path, "someone else's");
    const auto made = Store::create(path, Contents::DemoDefaults);
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.failure().reason.find("already exists"), std::string::npos);
    EXPECT_EQ(testing::contentsOf(path), "someone else's");
}

TEST(StoreTest, UntrustedFilesAreRefusedAndLeftAsTheyWere) {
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
        TempFolder folder;
        const std::string path = folder / "koblib.sqlite";
        testing::makeBadFile(bad, path);
        const bool existed = std::filesystem::exists(path);
        const std::string bytes = testing::contentsOf(path);

        const auto opened = Store::open(path, Opening::MustExist, 100);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.failure().kind, kind) << opened.failure().reason;
        EXPECT_NE(opened.failure().reason.find(path), std::string::npos);
        EXPECT_FALSE(opened.failure().passing());
        EXPECT_EQ(std::filesystem::exists(path), existed);
        EXPECT_EQ(testing::contentsOf(path), bytes);
    }
}

TEST(StoreTest, AFolderIsNotAStore) {
    TempFolder folder;
    const auto opened = Store::open(folder.path().string(), Opening::CreateIfMissing, 100);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.failure().kind, FailureKind::NotADatabase);
}

TEST(StoreTest, TheFileIsCheckedAgainstTheOneOpened) {
    TempFolder folder;
    const std::string path = folder / "koblib.sqlite";
    auto store = testing::newStore(path);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->checkFile());

    // Rewritten in place is still the same file; another file moved there is not.
    ASSERT_TRUE(store->addCompany("01", "Uno").ok());
    EXPECT_FALSE(store->checkFile());
    ASSERT_TRUE(Store::create(folder / "other.sqlite", Contents::Empty).ok());
    std::filesystem::rename(folder / "other.sqlite", path);
    ASSERT_TRUE(store->checkFile());
    EXPECT_EQ(store->checkFile()->kind, FailureKind::Replaced);

    std::filesystem::remove(path);
    ASSERT_TRUE(store->checkFile());
    EXPECT_EQ(store->checkFile()->kind, FailureKind::Replaced);
}

TEST(StoreTest, ControlSettingsAreTwoCharacters) {
    TempFolder folder;
    auto store = testing::newStore(folder / "koblib.sqlite");
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->addGroup("ADM", "").ok());
    for (const char* wrong : {"", "1", "1DX"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(store->setControlText("ADM", "?LIST1", "Tezra:TreeApp", "TEZRA", wrong).ok());
    }
    // Windows-1252 letters are one character each in the file too.
    ASSERT_TRUE(store->setControlText("ADM", "?LIST1", "Tezra:TreeApp", "TEZRA", "\xD1\xE1").ok());
    const auto setting = store->controlSetting("ADM", "?list1", "TEZRA:TREEAPP", "TEZRA");
    ASSERT_TRUE(setting.ok());
    EXPECT_EQ(setting.value(), "\xD1\xE1");
}

}  // namespace
}  // namespace koblib
