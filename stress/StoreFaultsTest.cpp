// The security store spoilt while the menu is open: locked by another
// program, removed, replaced. Each case asks KOBLIB the same questions before
// the fault, under it and after it, through the library the menu loaded, and
// works the menu itself (Alt+F11 records the menu's procedure, which writes;
// opening the menu asks O_VERIFI).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "MenuOverStore.h"
#include "OtherProgram.h"
#include "runtime/Event.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLocked = "is locked by another program";

bool recorded(const std::string& journalLine) {
    return journalLine.find("\"recorded\":true") != std::string::npos;
}

std::vector<bool> recordsOf(const std::vector<std::string>& journalLines) {
    std::vector<bool> out;
    for (const auto& line : journalLines) out.push_back(recorded(line));
    return out;
}

std::vector<std::string> procedureNames(const std::string& path) {
    return OtherProgram(path).rows("SELECT name FROM procedures ORDER BY name");
}

// The files at the store's place but SQLite's own beside it, which a
// connection open when the store went leaves behind (a store made there
// again removes them first).
std::vector<std::string> storeFiles(const std::string& path) {
    std::vector<std::string> found;
    const std::filesystem::path store(path);
    for (const auto& entry : std::filesystem::directory_iterator(store.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(store.filename().string()) && !name.ends_with("-wal") &&
            !name.ends_with("-shm"))
            found.push_back(name);
    }
    return found;
}

// A file's identity: its device and inode.
std::pair<dev_t, ino_t> identityOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_dev, info.st_ino};
}

class StoreFaults : public MenuOverStore {};

// In WAL mode another program's write lock leaves readers the last commit:
// the menu goes on answering as the store stood, and only the change waits
// for the busy timeout and is refused, saying so once.
TEST_F(StoreFaults, AWriteLockLeavesTheLastCommitAndRefusesChangesUntilItGoes) {
    makeStore(storePath());
    load(storePath());
    OtherProgram other(storePath());
    Answers before, locked, after;
    std::string lockError, said;
    Clock::duration recordWait{};
    backend_.then([&](rt::HeadlessUser& u) {
        before = ask();
        lockError = other.run("BEGIN EXCLUSIVE; DELETE FROM grants; DELETE FROM control_security");
        ::testing::internal::CaptureStderr();
        u.pressKey(rt::keys::AltF11);
    });
    backend_.then([&](rt::HeadlessUser& u) {
        locked = ask();
        const auto start = Clock::now();
        security_->record("Otro:Proc", "TEZRA", kApplication, "Otro_Proc");
        recordWait = Clock::now() - start;
        u.pressKey(rt::keys::AltF11);
    });
    backend_.then([&](rt::HeadlessUser& u) {
        said = ::testing::internal::GetCapturedStderr();
        lockError += other.run("ROLLBACK");
        u.pressKey(rt::keys::AltF11);
    });
    backend_.then([&](rt::HeadlessUser&) { after = ask(); });
    openMenu();

    ASSERT_EQ(lockError, "");
    EXPECT_EQ(before, Answers::stored());
    EXPECT_EQ(locked, Answers::stored()) << "the uncommitted deletes are not the store's yet";
    EXPECT_EQ(after, Answers::stored());
    EXPECT_EQ(recordsOf(journalLines("O_TRAERTF")), (std::vector<bool>{false, false, false, true}));
    EXPECT_GE(recordWait, std::chrono::milliseconds(kBusyTimeoutMs)) << "it waited for the lock";
    EXPECT_LT(recordWait, std::chrono::milliseconds(kBusyTimeoutMs) + std::chrono::seconds(10));
    EXPECT_EQ(linesWith(said, kLocked), 1u) << said;
    EXPECT_EQ(problemsSaid(kLocked), 1u);
    EXPECT_EQ(procedureNames(storePath()), std::vector<std::string>{"Tezra:TreeApp"});
}

// A program that holds the store exclusively keeps even readers out, so the
// menu does not open, each attempt ending with the busy timeout; once it lets
// go the menu opens with its rights.
TEST_F(StoreFaults, AStoreHeldExclusivelyRefusesTheMenuWithinTheBusyTimeoutUntilItGoes) {
    makeStore(storePath());
    load(storePath());
    std::optional<OtherProgram> other(storePath());
    ASSERT_EQ(other->run("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM grants"),
              "");
    ::testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto start = Clock::now();
        openMenu();
        const auto took = Clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(kBusyTimeoutMs));
        EXPECT_LT(took, std::chrono::milliseconds(kBusyTimeoutMs) + std::chrono::seconds(10));
    }
    EXPECT_EQ(ask(), Answers::closed());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(backend_.opened(), 0);
    ASSERT_EQ(other->run("ROLLBACK"), "");
    other.reset();

    Answers open;
    backend_.then([&](rt::HeadlessUser&) { open = ask(); });
    openMenu();
    EXPECT_EQ(backend_.opened(), 1);
    EXPECT_EQ(open, Answers::stored());
    EXPECT_EQ(linesWith(said, kLocked), 1u) << said;
    EXPECT_EQ(problemsSaid(kLocked), 1u);
}

// Another program's write lock while the person saves a security definition
// (Alt+F12, KOB045): the save waits for the busy timeout, says that nothing
// was saved and keeps the window open, and saving again once the lock has
// gone keeps all of it.
TEST_F(StoreFaults, ADefinitionSavedUnderALockIsRefusedWholeAndSavedWholeAfter) {
    constexpr int kSecured = 2, kGroups = 4, kControls = 6, kSetting = 8, kSave = 12;
    constexpr int kButton3Row = 4, kHiddenRow = 2;
    makeStore(storePath());
    load(storePath());
    OtherProgram other(storePath());
    const auto settings = [&] {
        return OtherProgram(storePath())
            .rows("SELECT group_code, control, setting FROM control_security ORDER BY control");
    };
    const auto before = settings();
    std::string lockError;
    std::vector<std::string> underLock;
    bool stillOpen = false;
    backend_.answer(rt::kButtonYes);  // "Define Seguridad en TEZRA ..."
    backend_.answer(rt::kButtonOk);   // nothing was saved
    backend_.then([&](rt::HeadlessUser& u) { u.pressKey(rt::keys::AltF12); });
    backend_.then([&](rt::HeadlessUser& u) {
        u.choose(kGroups, 1);
        u.choose(kControls, kButton3Row);
        u.acceptRow(kSetting, kHiddenRow);
        u.tick(kSecured, false);  // on in the store
    });
    backend_.then([&](rt::HeadlessUser& u) {
        lockError = other.run("BEGIN EXCLUSIVE");
        u.press(kSave);
    });
    backend_.then([&](rt::HeadlessUser& u) {
        stillOpen = u.seen().title == "Seguridad de Tezra:TreeApp";
        underLock = settings();
        lockError += other.run("ROLLBACK");
        u.press(kSave);
    });
    openMenu();

    ASSERT_EQ(lockError, "");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(underLock, before);
    const auto boxes = backend_.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "No se guard\xF3 nada.|koblib: store " + storePath() + " " + kLocked);
    EXPECT_EQ(settings(), (std::vector<std::string>{"G|?Button3|1 ", "G|?Button4|1D"}));
    std::size_t saves = 0;
    for (const auto& line : journalLines("KOB045"))
        saves += line.find("\"secured\":false") != std::string::npos ||
                 line.find("\"control\":\"?Button3\"") != std::string::npos;
    EXPECT_EQ(saves, 2u) << "the security switch and the one control, once";
    EXPECT_EQ(integrityOf(storePath()), "ok");
}

// A store removed while open: the named one and the per-user default that
// KOBLIB made itself on the menu's first call. Neither is made again.
struct Removal {
    const char* name;
    bool named;         // else the per-user default
    const char* group;  // the user's group in that store
    Answers answers;    // the store's own
};

void PrintTo(const Removal& c, std::ostream* out) {
    *out << c.name;
}

class StoreRemoved : public MenuOverStore, public ::testing::WithParamInterface<Removal> {};

TEST_P(StoreRemoved, FailsClosedSayingWhyOnceAndIsNeverMadeAgain) {
    const Removal& c = GetParam();
    const std::string path =
        c.named ? storePath() : (home_.data() / "tezra" / "koblib.sqlite").string();
    if (c.named) makeStore(path);
    load(c.named ? path : "");
    Answers before, removed, later;
    std::vector<std::string> leftWhileOpen{"not looked at"};
    std::string said;
    backend_.then([&](rt::HeadlessUser& u) {
        before = ask();
        ::testing::internal::CaptureStderr();
        std::filesystem::remove(path);
        u.pressKey(rt::keys::AltF11);
    });
    backend_.then([&](rt::HeadlessUser& u) {
        removed = ask();
        leftWhileOpen = storeFiles(path);
        u.pressKey(rt::keys::AltF11);
    });
    backend_.then([&](rt::HeadlessUser&) {
        later = ask();
        said = ::testing::internal::GetCapturedStderr();
    });
    openMenu("ana", c.group);
    // A menu opened now is refused: O_VERIFI cannot answer yes.
    openMenu("ana", c.group);

    EXPECT_EQ(before, c.answers);
    EXPECT_EQ(removed, Answers::closed());
    EXPECT_EQ(later, Answers::closed());
    EXPECT_EQ(backend_.opened(), 1);
    EXPECT_EQ(leftWhileOpen, std::vector<std::string>{});
    EXPECT_EQ(storeFiles(path), std::vector<std::string>{});
    EXPECT_EQ(recordsOf(journalLines("O_TRAERTF")), (std::vector<bool>{false, false}));
    for (const char* words : {"was removed while open", "does not exist"}) {
        EXPECT_EQ(linesWith(said, words), 1u) << words << "\n" << said;
        EXPECT_EQ(problemsSaid(words), 1u) << words;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StoreRemoved,
    ::testing::Values(Removal{"named", true, "G", Answers::stored()},
                      // The demo defaults: everyone may run everything, no control security.
                      Removal{"default", false, "0001", Answers{1, 1, "0", "  ", "  "}}),
    [](const auto& test) { return std::string(test.param.name); });

// A store replaced while open (moved into place, as a restore from a copy
// would be): the call that finds it refuses, and the next ones read the new
// file afresh, when it is a store KOBLIB can trust. Reading a file never
// changes it; only a change asked for does.
enum class Replacement { OtherStore, OtherDatabase, NotADatabase, Empty, Newer };

struct ReplacementCase {
    const char* name;
    Replacement replacement;
    const char* why;  // what KOBLIB says of the new file, besides that it was replaced
    Answers answers;  // after the call that finds it replaced
};

void PrintTo(const ReplacementCase& c, std::ostream* out) {
    *out << c.name;
}

class StoreReplaced : public MenuOverStore, public ::testing::WithParamInterface<ReplacementCase> {
  protected:
    // The other store gives luis the menu, and ana nothing.
    void makeReplacement(Replacement replacement, const std::string& path) {
        switch (replacement) {
            case Replacement::OtherStore:
            case Replacement::Newer:
                for (const auto& command : otherStore()) admin(path, command);
                if (replacement == Replacement::Newer) {
                    OtherProgram newer(path);
                    const auto version = newer.rows("PRAGMA user_version");
                    ASSERT_EQ(version.size(), 1u);
                    ASSERT_EQ(newer.run("PRAGMA user_version = " +
                                        std::to_string(std::stoi(version[0]) + 1)),
                              "");
                }
                break;
            case Replacement::OtherDatabase: {
                sqlite3* db = nullptr;
                ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
                EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t (a); INSERT INTO t VALUES (1)", nullptr,
                                       nullptr, nullptr),
                          SQLITE_OK);
                sqlite3_close(db);
                break;
            }
            case Replacement::NotADatabase:
                std::ofstream(path, std::ios::binary) << std::string(8192, 'x') << "\n";
                break;
            case Replacement::Empty:
                std::ofstream(path, std::ios::binary).flush();
                break;
        }
    }
};

TEST_P(StoreReplaced, RefusesOnceThenReadsTheNewFileAndLeavesItAsItWas) {
    const ReplacementCase& c = GetParam();
    const bool trusted = c.replacement == Replacement::OtherStore;
    makeStore(storePath());
    const std::string replacement = storePath() + ".copy";
    makeReplacement(c.replacement, replacement);
    const std::string bytes = bytesOf(replacement);
    load(storePath());
    Answers before, after;
    int findingCall = -1;
    std::string bytesAfterReading, said;
    backend_.then([&](rt::HeadlessUser& u) {
        before = ask();
        ::testing::internal::CaptureStderr();
        std::filesystem::rename(replacement, storePath());
        findingCall = security_->verify("Tezra:TreeApp", kApplication, "luis");
        after = ask();
        bytesAfterReading = bytesOf(storePath());
        u.pressKey(rt::keys::AltF11);
    });
    backend_.then([&](rt::HeadlessUser&) { said = ::testing::internal::GetCapturedStderr(); });
    openMenu();

    EXPECT_EQ(before, Answers::stored());
    EXPECT_EQ(findingCall, 0);
    EXPECT_EQ(after, c.answers);
    EXPECT_TRUE(bytesAfterReading == bytes) << "reading the new file changed it";
    EXPECT_EQ(linesWith(said, "was replaced while open"), 1u) << said;
    EXPECT_EQ(problemsSaid("was replaced while open"), 1u);
    if (*c.why) {
        EXPECT_EQ(linesWith(said, c.why), 1u) << said;
        EXPECT_EQ(problemsSaid(c.why), 1u);
    }
    // Alt+F11 is a change asked for: it is made in a store it can trust, and
    // nothing at all is written into another file.
    EXPECT_EQ(recordsOf(journalLines("O_TRAERTF")), std::vector<bool>{trusted});
    if (trusted) {
        EXPECT_EQ(integrityOf(storePath()), "ok");
        EXPECT_EQ(procedureNames(storePath()), std::vector<std::string>{"Tezra:TreeApp"});
        EXPECT_EQ(OtherProgram(storePath()).rows("SELECT grantee FROM grants"),
                  std::vector<std::string>{"luis"});
    } else {
        EXPECT_TRUE(bytesOf(storePath()) == bytes) << "KOBLIB wrote into a file not its own";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoreReplaced,
    ::testing::Values(ReplacementCase{"another_store", Replacement::OtherStore, "",
                                      Answers{0, 1, "0", "  ", "  "}},
                      ReplacementCase{"another_programs_database", Replacement::OtherDatabase,
                                      "is not a KOBLIB store", Answers::closed()},
                      ReplacementCase{"not_a_database", Replacement::NotADatabase,
                                      "is not a database", Answers::closed()},
                      ReplacementCase{"empty", Replacement::Empty, "is empty", Answers::closed()},
                      ReplacementCase{"newer_store", Replacement::Newer,
                                      "was written by a newer KOBLIB", Answers::closed()}),
    [](const auto& test) { return std::string(test.param.name); });

// A copy written over the store in place (cp onto it: the same file, new
// bytes) is no change of file that the file's identity shows; the answers
// must still never come from the store that is gone.
TEST_F(StoreFaults, AStoreCopiedOverInPlaceIsNeverAnsweredFromTheOldOne) {
    makeStore(storePath());
    const std::string replacement = storePath() + ".copy";
    for (const auto& command : otherStore()) admin(replacement, command);
    const std::string bytes = bytesOf(replacement);
    load(storePath());
    std::vector<Answers> after;
    bool sameFile = false;
    backend_.then([&](rt::HeadlessUser&) {
        ASSERT_EQ(ask(), Answers::stored());
        const auto was = identityOf(storePath());
        std::filesystem::copy_file(replacement, storePath(),
                                   std::filesystem::copy_options::overwrite_existing);
        sameFile = identityOf(storePath()) == was;
        for (int round = 0; round < 3; ++round) after.push_back(ask());
    });
    openMenu();
    ASSERT_TRUE(sameFile);
    ASSERT_EQ(after.size(), 3u);
    for (const auto& a : after) EXPECT_EQ(a.ana, 0) << a << ": the old store's grant";
    EXPECT_EQ(after.back(), (Answers{0, 1, "0", "  ", "  "}));
    EXPECT_TRUE(bytesOf(storePath()) == bytes) << "the copy was changed";
    EXPECT_EQ(integrityOf(storePath()), "ok");
}

// The same replacement by another store while another program (a second desk
// or koblib-admin) still has the old store open with changes in its WAL
// file: SQLite knows that file by the path alone and leaves it beside the
// new file even after the other program lets go, and opening the new file
// would read the old store's pages into it. KOBLIB fails closed, saying
// why, until a person removes the old files, then reads the new one as it is.
TEST_F(StoreFaults, AStoreReplacedWhileAnotherProgramHoldsTheOldOneIsReadOnlyOnceItsLogIsGone) {
    makeStore(storePath());
    const std::string replacement = storePath() + ".copy";
    for (const auto& command : otherStore()) admin(replacement, command);
    const std::string bytes = bytesOf(replacement);
    load(storePath());
    auto other = std::make_unique<OtherProgram>(storePath());
    ASSERT_EQ(other->run("PRAGMA wal_autocheckpoint = 0; UPDATE grants SET may_add = may_add"), "");
    Answers whileHeld, afterItLetGo, once;
    std::string bytesBeforeRemoving;
    backend_.then([&](rt::HeadlessUser&) {
        ASSERT_EQ(ask(), Answers::stored());
        std::filesystem::rename(replacement, storePath());
        security_->verify("Tezra:TreeApp", kApplication, "luis");  // finds it replaced
        whileHeld = ask();
        other.reset();
        afterItLetGo = ask();
        bytesBeforeRemoving = bytesOf(storePath());
        for (const char* own : {"-wal", "-shm"}) std::filesystem::remove(storePath() + own);
        once = ask();
    });
    ::testing::internal::CaptureStderr();
    openMenu();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(whileHeld, Answers::closed());
    EXPECT_EQ(afterItLetGo, Answers::closed());
    EXPECT_NE(said.find("still hold changes to the old store"), std::string::npos) << said;
    EXPECT_TRUE(bytesBeforeRemoving == bytes) << "the new file was changed";
    EXPECT_EQ(once, (Answers{0, 1, "0", "  ", "  "}));
    EXPECT_EQ(integrityOf(storePath()), "ok");
}

}  // namespace
