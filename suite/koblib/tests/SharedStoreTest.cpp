// A file store that several OS users share: its owner writes it, the others
// may only read it through a group. Each reader is run as nobody: what it
// may not write it cannot change for anyone, through the store, its folder
// or SQLite's files beside it, and the owner's next change still works.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "Security.h"
#include "SqliteStore.h"
#include "StoreFiles.h"
#include "StoreSettings.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryFolder.h"

namespace koblib {
namespace {

using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Runs `body` as nobody in a copy of this process.
testsupport::ChildOutcome asNobody(const std::function<int()>& body) {
    return testsupport::ChildProcess(body, "a reader run as nobody",
                                     {.asUser = kNobody, .timeout = 20s})
        .finish();
}

// Changes the file at `path` in a process that dies before the change is
// committed, leaving SQLite's journal of it: a change cut short. The cache
// is kept small so that changed pages reach the file before the end.
void cutShort(const std::string& path) {
    const auto outcome =
        testsupport::ChildProcess(
            [&] {
                sqlite3* db = nullptr;
                if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
                const int rc = sqlite3_exec(
                    db,
                    "PRAGMA cache_size = 2; BEGIN; DELETE FROM grants; DELETE FROM users; "
                    "CREATE TABLE filler (a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                    "i + 1 FROM n WHERE i < 400) INSERT INTO filler SELECT hex(randomblob(60)) "
                    "FROM n",
                    nullptr, nullptr, nullptr);
                ::_exit(rc == SQLITE_OK ? 0 : 2);  // no commit, no rollback
            },
            "a writer that dies mid-change")
            .finish();
    ASSERT_EQ(outcome.exit, 0) << outcome.err;
    ASSERT_GT(std::filesystem::file_size(path + "-journal"), 512u);
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The supported set-up: root, the administrator, owns the store and its
// folder (0755); readers read it through its group (0640).
class SharedStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "a reader is run as nobody, which needs root";
        ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(shared_.c_str(), 0755), 0);
        auto store = testing::newStore(path_);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->addGroup("G", "").ok());
        ASSERT_TRUE(store->addUser("ana", std::string("G")).ok());
        ASSERT_TRUE(store->grant({Grantee::user("ana"), {}, {}}, {true, true, true, false}).ok());
        store.reset();
        ASSERT_EQ(::chown(path_.c_str(), 0, kNogroup), 0);
        ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
        bytes_ = testing::contentsOf(path_);
    }

    // What ana may do as a reader's store answers, or why it did not answer.
    static std::string anaAsRead(const std::string& path) {
        auto opened = SqliteStore::open(path, 100);
        if (!opened.ok()) return opened.failure().reason;
        const auto rights = opened.value()->grantFor("Tezra:TreeApp", "TEZRA", "ana");
        if (!rights.ok()) return rights.failure().reason;
        return rights.value() ? "ana may run it" : "ana may not";
    }

    testsupport::TemporaryFolder folder_;
    const std::string shared_ = folder_ / "shared";
    const std::string path_ = shared_ + "/koblib.sqlite";
    std::string bytes_;
};

TEST_F(SharedStoreTest, AReaderCannotChangeWhatAnyoneReadsAndTheOwnerKeepsWriting) {
    const auto reader = asNobody([&] {
        int wrong = 0;
        auto opened = SqliteStore::open(path_, 100);
        if (!opened.ok()) {
            std::fprintf(stderr, "%s\n", opened.failure().reason.c_str());
            return 1;
        }
        SqliteStore& store = *opened.value();
        if (!store.readOnly()) wrong |= 2;
        if (!store.grantFor("Tezra:TreeApp", "TEZRA", "ana").value()) wrong |= 4;
        const auto added = store.grant({Grantee::user("nobody"), {}, {}}, {true, true, true, true});
        if (added.ok() || added.failure().kind != FailureKind::ReadOnly) wrong |= 8;
        // Nor by hand: no file beside the store, nor the store itself.
        for (const char* own : {"-journal", "-wal", "-shm"})
            if (const int fd = ::open((path_ + own).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                fd >= 0) {
                wrong |= 16;
                ::close(fd);
            }
        if (const int fd = ::open(path_.c_str(), O_WRONLY); fd >= 0) wrong |= 32;
        if (::rename(path_.c_str(), (path_ + ".old").c_str()) == 0) wrong |= 64;
        return wrong;
    });
    EXPECT_EQ(reader.exit, 0) << reader.err;
    EXPECT_EQ(namesIn(shared_), std::set<std::string>{"koblib.sqlite"});
    EXPECT_TRUE(testing::contentsOf(path_) == bytes_) << "the reader changed the store";

    // The owner changes it as before, and the reader reads the change.
    auto owner = testing::openStore(path_);
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(owner->revoke({Grantee::user("ana"), {}, {}}).ok());
    owner.reset();
    EXPECT_EQ(namesIn(shared_), std::set<std::string>{"koblib.sqlite"});
    const auto after = asNobody([&] { return anaAsRead(path_) == "ana may not" ? 0 : 1; });
    EXPECT_EQ(after.exit, 0) << after.err;
}

// A reader keeps no favourite and records no start, since it may not write
// the store, and is told so; it still reads the ones the owner's program kept.
TEST_F(SharedStoreTest, AReaderReadsItsListsButCannotChangeThem) {
    {
        auto owner = testing::openStore(path_);
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(owner->setFavourite("TEZRA", "ana", "TPOL:CONFIG", true).ok());
    }
    const std::string before = testing::contentsOf(path_);
    const auto reader = asNobody([&] {
        Security security(testing::storeSettings(path_, 100));
        int wrong = 0;
        if (security.favourites("TEZRA", "ana") != std::vector<std::string>{"TPOL:CONFIG"})
            wrong |= 2;
        if (security.setFavourite("TEZRA", "ana", "ZUR:BRWTHY", true)) wrong |= 4;
        if (security.setFavourite("TEZRA", "ana", "TPOL:CONFIG", false)) wrong |= 8;
        if (security.recordStart("TEZRA", "ana", "TPOL:CONFIG")) wrong |= 16;
        if (security.recentStarts("TEZRA", "ana") != std::vector<std::string>{}) wrong |= 32;
        return wrong;
    });
    EXPECT_EQ(reader.exit, 0) << reader.err;
    EXPECT_NE(
        reader.err.find("koblib: store " + path_ + " can only be read; the change is refused"),
        std::string::npos)
        << reader.err;
    EXPECT_EQ(namesIn(shared_), std::set<std::string>{"koblib.sqlite"});
    EXPECT_TRUE(testing::contentsOf(path_) == before) << "the reader changed the store";
}

// Where a reader may add a file beside the store (a folder open to everyone,
// as /tmp is), it can plant a journal of its own making: that of a change
// cut short on its own copy of the store, in which it gave itself every
// right. The owner's next opening would roll those pages into the store; it
// refuses the store instead, and the store is never changed.
TEST_F(SharedStoreTest, AJournalPlantedBesideTheStoreIsNeverRolledIntoIt) {
    const std::string copy = folder_ / "koblib.sqlite";
    std::filesystem::copy_file(path_, copy);
    {
        auto attackers = testing::openStore(copy);
        ASSERT_NE(attackers, nullptr);
        ASSERT_TRUE(attackers->addUser("mallory", std::nullopt).ok());
        ASSERT_TRUE(
            attackers->grant({Grantee::user("mallory"), {}, {}}, {true, true, true, true}).ok());
    }
    cutShort(copy);
    const std::string journal = testing::contentsOf(copy + "-journal");

    ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
    const auto planted = asNobody([&] {
        const int fd = ::open((path_ + "-journal").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && ::write(fd, journal.data(), journal.size()) ==
                              static_cast<ssize_t>(journal.size())
                   ? 0
                   : 1;
    });
    ASSERT_EQ(planted.exit, 0) << "the folder lets anyone add a file";

    const auto inOpenFolder = SqliteStore::open(path_, 100);
    ASSERT_FALSE(inOpenFolder.ok());
    EXPECT_NE(inOpenFolder.failure().reason.find("its folder " + shared_ +
                                                 " may be written by its group or by everyone"),
              std::string::npos)
        << inOpenFolder.failure().reason;
    // With the folder closed again, the planted file still is not taken.
    ASSERT_EQ(::chmod(shared_.c_str(), 0755), 0);
    const auto planter = SqliteStore::open(path_, 100);
    ASSERT_FALSE(planter.ok());
    EXPECT_NE(planter.failure().reason.find(path_ + "-journal belongs to another user"),
              std::string::npos)
        << planter.failure().reason;
    EXPECT_TRUE(testing::contentsOf(path_) == bytes_) << "the planted journal was rolled in";

    std::filesystem::remove(path_ + "-journal");
    auto store = testing::openStore(path_);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->grantFor("Tezra:TreeApp", "TEZRA", "mallory").value(), std::nullopt);
}

// Whatever lets anyone but the owner and root write the store, its folder or
// a file beside it makes the store refused, naming it, and left as it was.
TEST_F(SharedStoreTest, AStoreOthersCouldWriteIsRefusedSayingWhy) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> spoil;
        std::string says;
    };
    auto beside = [](const char* own, uid_t owner, mode_t mode) {
        return [=](const std::string& path) {
            testing::writeFile(path + own, "x");
            ASSERT_EQ(::chown((path + own).c_str(), owner, 0), 0);
            ASSERT_EQ(::chmod((path + own).c_str(), mode), 0);
        };
    };
    auto folderMode = [](mode_t mode) {
        return [=](const std::string& path) {
            ASSERT_EQ(::chmod(std::filesystem::path(path).parent_path().c_str(), mode), 0);
        };
    };
    const std::vector<Case> cases = {
        {"folder open to everyone", folderMode(0777), "may be written by its group or by everyone"},
        {"folder as /tmp", folderMode(01777), "may be written by its group or by everyone"},
        {"folder its group may write", folderMode(0775),
         "may be written by its group or by everyone"},
        {"folder of another user",
         [](const std::string& path) {
             ASSERT_EQ(::chown(std::filesystem::path(path).parent_path().c_str(), kNobody, 0), 0);
         },
         "its folder belongs to another user (65534)"},
        {"store its group may write",
         [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0660), 0); },
         "the store may be written by its group or by everyone"},
        {"store everyone may write",
         [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0646), 0); },
         "the store may be written by its group or by everyone"},
        {"journal of another user", beside("-journal", kNobody, 0600),
         "-journal belongs to another user"},
        {"log everyone may write", beside("-wal", 0, 0666),
         "-wal may be written by its group or by everyone"},
        {"shared memory of another user", beside("-shm", kNobody, 0600),
         "-shm belongs to another user"},
        {"journal that is a link",
         [](const std::string& path) {
             std::filesystem::create_symlink("/etc/passwd", path + "-journal");
         },
         "-journal is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TemporaryFolder folder;
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
        const std::string path = folder / "koblib.sqlite";
        ASSERT_NE(testing::newStore(path), nullptr);
        c.spoil(path);
        const std::string bytes = testing::contentsOf(path);
        const auto opened = SqliteStore::open(path, 100);
        ASSERT_FALSE(opened.ok());
        EXPECT_NE(opened.failure().reason.find("is not safe to use"), std::string::npos)
            << opened.failure().reason;
        std::string says = c.says;
        if (says.starts_with("its folder "))
            says.insert(std::string("its folder ").size(), folder.path().string() + " ");
        EXPECT_NE(opened.failure().reason.find(says), std::string::npos) << opened.failure().reason;
        EXPECT_TRUE(testing::contentsOf(path) == bytes);
    }
}

// A folder nobody but root may write: a reader reads as ever.
TEST_F(SharedStoreTest, AReadOnlyFolderLetsAReaderRead) {
    ASSERT_EQ(::chmod(shared_.c_str(), 0555), 0);
    const auto reader = asNobody([&] {
        const std::string said = anaAsRead(path_);
        std::fprintf(stderr, "%s\n", said.c_str());
        return said == "ana may run it" ? 0 : 1;
    });
    EXPECT_EQ(reader.exit, 0) << reader.err;
    EXPECT_EQ(namesIn(shared_), std::set<std::string>{"koblib.sqlite"});
}

// A change cut short (the owner's program died in it) leaves half of it in
// the file: a reader, who cannot undo it, refuses the store rather than read
// it, and the owner's next opening undoes it.
TEST_F(SharedStoreTest, AReaderNeverReadsHalfAChangeCutShort) {
    cutShort(path_);
    const std::string half = testing::contentsOf(path_);
    ASSERT_FALSE(half == bytes_);
    const auto reader = asNobody([&] {
        const std::string said = anaAsRead(path_);
        std::fprintf(stderr, "%s\n", said.c_str());
        return said.find("holds a change that was cut short") != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(reader.exit, 0) << reader.err;
    EXPECT_TRUE(testing::contentsOf(path_) == half) << "the reader wrote into the store";

    EXPECT_EQ(anaAsRead(path_), "ana may run it");
    EXPECT_EQ(namesIn(shared_), std::set<std::string>{"koblib.sqlite"});
}

// A store an older KOBLIB left in WAL mode cannot be read safely by a reader
// (every reader writes its -shm); its owner opening it moves it to the
// rollback journal, and readers read it from then on.
TEST_F(SharedStoreTest, AStoreLeftInWalModeIsMovedOutOfItByItsOwner) {
    testing::executeSql(path_, "PRAGMA journal_mode = WAL");
    auto reading = [&] {
        return asNobody([&] {
            const std::string said = anaAsRead(path_);
            std::fprintf(stderr, "%s\n", said.c_str());
            return said == "ana may run it" ? 0 : 1;
        });
    };
    const auto inWal = reading();
    EXPECT_EQ(inWal.exit, 1);
    EXPECT_NE(inWal.err.find("is in WAL mode"), std::string::npos) << inWal.err;

    ASSERT_NE(testing::openStore(path_), nullptr);
    EXPECT_EQ(namesIn(shared_), std::set<std::string>{"koblib.sqlite"});
    const auto moved = reading();
    EXPECT_EQ(moved.exit, 0) << moved.err;
}

}  // namespace
}  // namespace koblib
