// The answers of the security calls against real stores: grants and rights,
// procedure and control security, recording procedures, failing closed on
// every kind of unusable store, and calls from several threads at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "Backends.h"
#include "Security.h"
#include "StoreFiles.h"
#include "StoreSettings.h"
#include "koblib.h"
#include "kvor.h"
#include "runtime/Journal.h"
#include "suite/testing/JournalFile.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/JournalReader.h"

namespace koblib {
namespace {

using testing::BadFile;
using ::testing::ElementsAre;
using testsupport::TemporaryFolder;

using namespace std::string_literals;

// Quotes, semicolons, percent signs and SQL: data like any other name.
const std::string kSqlProcedure = "a'b;DROP TABLE grants;--%x\"";
const std::string kSqlUser = "o'brien\"; --";

// What one verify call should leave behind: its return value, 1 or 0, and the rights read back
// from the KVOR bytes.
struct Seen {
    int answer;
    Rights rights;
};

// Turns the KVOR bytes into Rights in the order add, change, delete, view only. A byte of 7 reads
// as false just as 0 does, so a refusal also needs rightsAllZero to show that the bytes were
// really cleared.
Rights rightsInKvor() {
    return {KVOR_GetByte(KOB_A_ADI) == 1, KVOR_GetByte(KOB_A_MOD) == 1,
            KVOR_GetByte(KOB_A_BOR) == 1, KVOR_GetByte(KOB_A_VERONLY) == 1};
}

// A value no answer uses, so a right left unwritten shows.
void scribbleRights() {
    for (auto right : {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY}) KVOR_SetByte(right, 7);
}

bool rightsAllZero() {
    return KVOR_GetByte(KOB_A_ADI) == 0 && KVOR_GetByte(KOB_A_MOD) == 0 &&
           KVOR_GetByte(KOB_A_BOR) == 0 && KVOR_GetByte(KOB_A_VERONLY) == 0;
}

// The timeout is how long a call may wait for a locked store. Tests that hold a lock on purpose
// pass 20 or 100 ms so that the refusal comes quickly.
Settings named(const std::string& path, int timeoutMs = 1000) {
    return testing::storeSettings(path, timeoutMs);
}

// ana: her own rights on the menu, every right elsewhere in TEZRA. luis:
// view only, everywhere. Everybody: the policy definition in any application.
void fillStore(StoreBackend& store) {
    for (const char* group : {"ADM", "VEN"}) ASSERT_TRUE(store.addGroup(group, "").ok());
    // pedro is left out on purpose: the tests use him as the user the store does not know.
    for (const std::string& user : {std::string("ana"), std::string("luis"), kSqlUser})
        ASSERT_TRUE(store.addUser(user, std::nullopt).ok());
    // This grant is narrower than the next one and lacks the change right.
    // VerifyAnswersFromTheGrant expects exactly these rights on the menu, so the narrower grant
    // must replace the wider one, not be added to it.
    ASSERT_TRUE(
        store.grant({Grantee::user("ana"), "TEZRA", "Tezra:TreeApp"}, {true, false, true, false})
            .ok());
    ASSERT_TRUE(
        store.grant({Grantee::user("ana"), "TEZRA", std::nullopt}, {true, true, true, false}).ok());
    ASSERT_TRUE(
        store
            .grant({Grantee::user("luis"), std::nullopt, std::nullopt}, {false, false, false, true})
            .ok());
    // F3 is the small accented o in Windows-1252. The verify cases ask with D3, the capital, so
    // ignoring case has to work beyond ASCII.
    ASSERT_TRUE(store
                    .grant({Grantee::everyone(), std::nullopt, "Polit:Definici\xF3n"},
                           {true, true, false, false})
                    .ok());
    ASSERT_TRUE(
        store.grant({Grantee::user(kSqlUser), "TEZRA", kSqlProcedure}, {true, true, true, true})
            .ok());
    ASSERT_TRUE(store.setProcedureSecurity("Tezra:TreeApp", "TEZRA", true).ok());
    // The three settings come back from controlSecurity as two characters: Disabled as "1D",
    // DisabledOnTwo as "2X" and Hidden as "1 ".
    ASSERT_TRUE(
        store.setControl("ADM", "?loc:find", "Tezra:TreeApp", "TEZRA", ControlSetting::Disabled)
            .ok());
    ASSERT_TRUE(
        store.setControl("ADM", "?LIST2", "Tezra:TreeApp", "TEZRA", ControlSetting::DisabledOnTwo)
            .ok());
    ASSERT_TRUE(
        store.setControl("VEN", "?loc:find", "Tezra:TreeApp", "TEZRA", ControlSetting::Hidden)
            .ok());
}

// The calls' answers, the same on both backends.
class SecurityTest : public ::testing::TestWithParam<testing::Backend> {
  protected:
    // The store opened here is only for filling and closes when SetUp returns; security_ is given
    // just the location. If an ASSERT inside fillStore fails, it leaves fillStore alone, but gtest
    // then does not run the test body.
    void SetUp() override {
        KOBLIB_NEED_BACKEND(GetParam());
        backing_ = std::make_unique<testing::BackendStore>(GetParam());
        auto store = backing_->open();
        ASSERT_NE(store, nullptr);
        fillStore(*store);
        security_ = std::make_unique<Security>(named(backing_->location()));
    }

    // Gives a test its own connection beside the one security_ uses, to change the store behind
    // its back or to read what it wrote.
    std::unique_ptr<StoreBackend> openStore() const { return backing_->open(); }

    // Declared before security_ so that it is destroyed after it: the backing store outlives the
    // object that uses it.
    std::unique_ptr<testing::BackendStore> backing_;
    std::unique_ptr<Security> security_;
};
KOBLIB_ON_BOTH_BACKENDS(SecurityTest);

TEST_P(SecurityTest, VerifyAnswersFromTheGrantAndSetsOrClearsTheRights) {
    struct Case {
        std::string procedure, application, user;
        Seen expected;
    };
    const Rights none{}, menu{true, false, true, false}, all{true, true, true, false},
        view{false, false, false, true};
    // The application field holds 12 characters: "TEZRA" with seven blanks just fits, while the
    // same with "JUNK" is 16 and is refused. pedro has no grant of his own, so he gets 1 only for
    // the policy definition, which is granted to everyone, and 0 for the menu.
    const std::vector<Case> cases = {
        {"Tezra:TreeApp", "TEZRA       ", "ana", {1, menu}},
        {"TEZRA:TREEAPP", "TEZRA", "ana", {1, menu}},             // case does not count
        {"tezra:treeapp   ", "TEZRA", "ana", {1, menu}},          // nor trailing blanks
        {"Tezra:TreeApp", "TEZRA       JUNK", "ana", {0, none}},  // too long: never cut to fit
        {"Tezra:TreeApp", "TEZRA", "ana\0after"s, {1, menu}},     // the user ends at a NUL
        {"Zur:BrwThy", "TEZRA", "ana", {1, all}},                 // her grant for all of TEZRA
        {"Zur:BrwThy", "QUVO", "ana", {0, none}},
        {"Tezra:TreeApp", "TEZRA", "ANA", {0, none}},  // users are compared exactly
        {"Tezra:TreeApp", "QUVO", "luis", {1, view}},
        {"POLIT:DEFINICI\xD3N", "QUVO", "pedro", {1, {true, true, false, false}}},
        {"Tezra:TreeApp", "TEZRA", "pedro", {0, none}},
        {"", "TEZRA", "luis", {0, none}},  // no procedure: nothing to allow
        {kSqlProcedure, "TEZRA", kSqlUser, {1, {true, true, true, true}}},
        {"a'b;DROP TABLE grants;--", "TEZRA", kSqlUser, {0, none}},
        {"' OR '1'='1", "TEZRA", "' OR '1'='1", {0, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure + " / " + c.application + " / " + c.user);
        // Fresh scribbling before each case keeps the rights of the case before from passing as
        // this one's.
        scribbleRights();
        EXPECT_EQ(security_->verify(c.procedure, c.application, c.user), c.expected.answer);
        EXPECT_TRUE(rightsInKvor() == c.expected.rights);
        // The comparison above would accept a leftover 7 as false. On a refusal the bytes
        // themselves must be 0.
        if (!c.expected.answer) {
            EXPECT_TRUE(rightsAllZero());
        }
    }
    // The names holding SQL did nothing to the tables.
    EXPECT_EQ(security_->verify("Tezra:TreeApp", "TEZRA", "ana"), 1);
}

// A user name as long as its field is stored and matched; one longer, or
// bytes that are another name in Windows-1252, are never cut or read as it.
TEST_P(SecurityTest, AUserIsMatchedWholeAndNeverCutOrRewritten) {
    const std::string longest(255, 'u');
    {
        auto store = openStore();
        ASSERT_NE(store, nullptr);
        // "?mega" is what a lossy conversion to Windows-1252 would make of "Ωmega". With a grant
        // stored under it, such a conversion would show up below as a wrong 1.
        for (const std::string& user : {longest, std::string("?mega")}) {
            ASSERT_TRUE(store->addUser(user, std::nullopt).ok());
            // The empty braces grant no right at all, and verify still answers 1 for these users.
            // The answer says that a grant was found; the rights are told apart from it.
            ASSERT_TRUE(store->grant({Grantee::user(user), std::nullopt, std::nullopt}, {}).ok());
        }
        const auto longer = store->addUser(longest + "u", std::nullopt);
        ASSERT_FALSE(longer.ok());
        EXPECT_NE(longer.failure().reason.find("longer than its 255 characters; it is refused"),
                  std::string::npos)
            << longer.failure().reason;
    }
    // The lengths tried are 255, which matches, then 256 and 10,000, which must not be cut down to
    // the stored name. The last two names start with bytes that are not valid UTF-8.
    const struct {
        std::string user;
        std::uint8_t answer;
    } cases[] = {
        {longest, 1},        {"?mega", 1},
        {longest + "u", 0},  {longest + std::string(10'000 - 255, 'u'), 0},
        {"\xCE\xA9mega", 0},  // the UTF-8 of "Ωmega", taken byte by byte
        {"\xFFmega", 0},     {"\x81mega", 0},
    };
    for (const auto& c : cases) {
        // Only the first 40 bytes go into the trace, with the full size beside them, so the
        // 10,000-byte name does not flood the output.
        SCOPED_TRACE(c.user.substr(0, 40) + " (" + std::to_string(c.user.size()) + " bytes)");
        EXPECT_EQ(security_->verify("Tezra:TreeApp", "TEZRA", c.user), c.answer);
    }
}

TEST_P(SecurityTest, ProcedureAndControlSecurity) {
    EXPECT_EQ(security_->procedureSecurity("Tezra:TreeApp", "TEZRA       "), "1");
    EXPECT_EQ(security_->procedureSecurity("TEZRA:TREEAPP", "TEZRA"), "1");
    // Security is stored per application and procedure: the same procedure in another application,
    // and another procedure in the same one, both answer "0".
    EXPECT_EQ(security_->procedureSecurity("Tezra:TreeApp", "QUVO"), "0");
    EXPECT_EQ(security_->procedureSecurity("Zur:BrwThy", "TEZRA"), "0");
    EXPECT_EQ(security_->procedureSecurity(kSqlProcedure, "TEZRA"), "0");

    struct Case {
        std::string group, control;
        int option;
        std::string expected;
    };
    // The group arrives padded to four, "ADM ", or bare, and both match. "ADMX" must not be
    // shortened to "ADM". Two blanks is the answer wherever no setting is stored.
    const std::vector<Case> cases = {
        {"ADM ", "?loc:find", kKobNoOption, "1D"},
        {"ADM", "?LOC:FIND", 0, "1D"},  // the option changes nothing
        {"ADM ", "?loc:find", 7, "1D"},
        {"ADM ", "?list2", kKobNoOption, "2X"},
        {"VEN ", "?loc:find", kKobNoOption, "1 "},
        {"VEN ", "?LIST2", kKobNoOption, "  "},  // nothing stored: unrestricted
        {"ADMX", "?loc:find", kKobNoOption, "  "},
        {"ADM ", "?loc:find'--", kKobNoOption, "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group + " / " + c.control);
        EXPECT_EQ(security_->controlSecurity(c.group, c.control, "Tezra:TreeApp", "TEZRA       ",
                                             c.option),
                  c.expected);
    }
    EXPECT_EQ(security_->controlSecurity("ADM ", "?loc:find", "Tezra:TreeApp", "QUVO", 0), "  ");
}

TEST_P(SecurityTest, RecordingAProcedureAgainChangesNothing) {
    security_->record("Tezra:TreeApp", "TEZRA", "TEZRA       ", "Tezra_TreeApp");
    security_->record("Tezra:TreeApp", "TEZRA", "TEZRA       ", "Tezra_TreeApp");
    // The same procedure once more, in capitals, with trailing blanks, another module and another
    // underscore name. The rows checked at the end show that the first recording stays as it was.
    security_->record("TEZRA:TREEAPP  ", "OTRO", "TEZRA", "X");
    security_->record(kSqlProcedure, "M';--", "TEZRA", "a_b");
    security_->record("", "TEZRA", "TEZRA", "");  // no name: nothing to record
    // Too long: refused, not cut into another procedure's name; its journal line says why.
    {
        suite::testing::JournalFile journal;
        // The application is 13 characters long, one over its field. Cut to 12 it would be TEZRA
        // and would pass for the procedure recorded above.
        security_->record("Tezra:TreeApp", "TEZRA", "TEZRA       X", "Tezra_TreeApp");
        ASSERT_EQ(journal.entriesOf("O_TRAERTF").size(), 1u);
        EXPECT_THAT(journal.entriesOf("O_TRAERTF")[0],
                    ::testing::EndsWith(R"("recorded":false,"refused":"koblib: the application )"
                                        R"(code \"TEZRA       X\" is longer than its 12 )"
                                        R"(characters; it is refused, not cut")"));
    }

    auto store = openStore();
    ASSERT_NE(store, nullptr);
    const auto known = store->contents();
    ASSERT_TRUE(known.ok());
    std::vector<std::string> rows;
    for (const auto& p : known.value().procedures)
        rows.push_back(p.application + "|" + p.name + "|" + p.module + "|" + p.underscoreName);
    // Of all the calls above only two rows remain. The order is checked as well: a'b comes before
    // Tezra although T has the lower byte value, so the procedures must be listed without regard
    // to case.
    EXPECT_THAT(rows, ElementsAre("TEZRA|" + kSqlProcedure + "|M';--|a_b",
                                  "TEZRA|Tezra:TreeApp|TEZRA|Tezra_TreeApp"));
}

TEST_P(SecurityTest, EveryCallWritesItsJournalLine) {
    suite::testing::JournalFile journal;
    ASSERT_TRUE(journal.opened());
    security_->verify("Tezra:TreeApp", "TEZRA       ", "ana");
    security_->verify("Tezra:TreeApp", "TEZRA       ", "pedro");
    security_->procedureSecurity("Tezra:TreeApp", "TEZRA       ");
    security_->controlSecurity("ADM ", "?loc:find", "Tezra:TreeApp", "TEZRA       ", kKobNoOption);
    security_->record("Tezra:TreeApp", "TEZRA", "TEZRA       ", "Tezra_TreeApp");
    const std::string app = R"("application":"TEZRA")";
    // Whole lines are compared in call order, so the order of the fields counts too. Padded input
    // is journalled without its blanks: "TEZRA       " as "TEZRA" and "ADM " as "ADM". pedro's
    // refusal says failClosed false, since the store itself answered.
    EXPECT_THAT(
        journal.entries(),
        ElementsAre(R"("entry":"O_VERIFI","procedure":"Tezra:TreeApp",)" + app +
                        R"(,"user":"ana","answer":1,"add":true,"change":false,"delete":true,)"
                        R"("viewOnly":false,"failClosed":false)",
                    R"("entry":"O_VERIFI","procedure":"Tezra:TreeApp",)" + app +
                        R"(,"user":"pedro","answer":0,"add":false,"change":false,"delete":false,)"
                        R"("viewOnly":false,"failClosed":false)",
                    R"("entry":"LEERSPR","procedure":"Tezra:TreeApp",)" + app +
                        R"(,"answer":"1","failClosed":false)",
                    R"("entry":"LEERSCC","group":"ADM","control":"?loc:find",)"
                    R"("procedure":"Tezra:TreeApp",)" +
                        app + R"(,"option":-1,"answer":"1D","failClosed":false)",
                    R"("entry":"O_TRAERTF","procedure":"Tezra:TreeApp","module":"TEZRA",)" + app +
                        R"(,"underscoreName":"Tezra_TreeApp","recorded":true,"refused":"")"));
}

TEST_P(SecurityTest, UserGroupIsTheStoredGroupPaddedToFour) {
    {
        // This block closes the second connection before security_ is asked.
        auto store = openStore();
        ASSERT_NE(store, nullptr);
        // A group of two characters shows the padding: "AD" must come back as "AD  ", where "VEN"
        // needs a single blank.
        ASSERT_TRUE(store->addGroup("AD", "Administradores").ok());
        ASSERT_TRUE(store->setUserGroup("ana", std::string("AD")).ok());
        ASSERT_TRUE(store->setUserGroup(kSqlUser, std::string("VEN")).ok());
        ASSERT_TRUE(store->setUserGroup("luis", std::string("AD")).ok());
        ASSERT_TRUE(store->setUserGroup("luis", std::string("VEN")).ok());  // one group: the last
    }
    EXPECT_EQ(security_->userGroup("ana"), "AD  ");
    EXPECT_EQ(security_->userGroup(kSqlUser), "VEN ");
    EXPECT_EQ(security_->userGroup("luis"), "VEN ");
    EXPECT_EQ(security_->userGroup("ANA"), std::nullopt);  // users are compared exactly
    // An unknown user yields no value at all, not four blanks.
    EXPECT_EQ(security_->userGroup("pedro"), std::nullopt);
}

// Several threads asking at once all get their own right answers.
TEST_P(SecurityTest, ConcurrentCallsAnswerRightly) {
    constexpr int kThreads = 8, kRounds = 100, kProcedures = 10;
    // The threads only count mistakes here; the check comes after the join, once no thread is
    // still adding to it.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                if (security_->verify("Tezra:TreeApp", "TEZRA", "ana") != 1) ++wrong;
                if (security_->verify("Tezra:TreeApp", "TEZRA", "pedro") != 0) ++wrong;
                if (security_->procedureSecurity("Tezra:TreeApp", "TEZRA") != "1") ++wrong;
                if (security_->controlSecurity("ADM", "?loc:find", "Tezra:TreeApp", "TEZRA", 0) !=
                    "1D")
                    ++wrong;
                // Writes are mixed in with the reads. The name repeats every ten rounds: thread 3
                // records Proc:T3_7 in rounds 7, 17, 27 and so on, so most of these calls meet a
                // row that already exists.
                security_->record(
                    "Proc:T" + std::to_string(t) + "_" + std::to_string(round % kProcedures),
                    "TEZRA", "TEZRA", "x");
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    auto store = openStore();
    ASSERT_NE(store, nullptr);
    // 800 record calls must leave 8 x 10 = 80 rows. Fewer would mean a lost write, more a
    // procedure stored twice.
    EXPECT_EQ(store->contents().value().procedures.size(), std::size_t{kThreads} * kProcedures);
}

// What a store that cannot be used answers, however it came to be so.
enum class Breakage { BadFileFound, RemovedWhileOpen };

// The kind of bad file matters only with BadFileFound. The RemovedWhileOpen case carries Missing
// just to fill the field, which is why caseName looks at the breakage first.
struct FailClosedCase {
    Breakage breakage;
    BadFile bad;
};

std::string caseName(const FailClosedCase& c) {
    return c.breakage == Breakage::RemovedWhileOpen ? "removed while open" : testing::nameOf(c.bad);
}

// A save whose lines are in the journal but whose commit then fails (a
// reader holds the store, so the commit cannot take it within the busy
// timeout) is journalled as not saved, and is not made. In a child process,
// so that its journal is its own.
TEST(SecuritySaveTest, ASaveWhoseCommitFailsIsJournalledAsNotSaved) {
    TemporaryFolder folder;
    const std::string path = folder / "koblib.sqlite";
    const std::string journal = folder / "journal.jsonl";
    {
        // The store must be closed again before the reader starts, so that the reader is the only
        // other connection when the desk tries to commit.
        auto store = testing::newStore(path);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->addUser("ana", std::nullopt).ok());
        ASSERT_TRUE(
            store->grant({Grantee::user("ana"), "TEZRA", "KOB045"}, {false, true, false, false})
                .ok());
    }
    // A reader in the middle of a read: the change may be prepared beside
    // it, but not committed.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // In SQLite a plain BEGIN takes no lock; it is the SELECT that starts the read. The
    // transaction then stays open, and the reader with it, until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // The exit code tells how far the desk got: 2 if its journal would not open, 3 if the first
    // read was wrong, 5 if the save went through, and 0 if the save failed as expected.
    testsupport::ChildProcess desk(
        [&] {
            if (!rt::openJournal(journal)) return 2;
            Security security(named(path, 100));
            // A read that succeeds first shows that the store is usable beside the reader, so the
            // failure that follows belongs to the save.
            if (security.procedureSecurity("P", "TEZRA") != "0") return 3;
            DefinitionChanges changes;
            changes.secured = true;
            const bool saved = security.saveDefinition("P", "TEZRA", "ana", changes, false).ok();
            // Closed before the process ends, because the parent reads this file once the child
            // has finished.
            rt::closeJournal();
            return saved ? 5 : 0;
        },
        "a desk whose commit is held up");
    // The child has to finish while the reader still holds the store. Letting the reader go any
    // earlier could let the commit through within its 100 ms.
    const int exit = desk.finish().exit;
    // The reader is released before the exit code is checked, since a failing ASSERT would return
    // and leave it open.
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    ASSERT_EQ(exit, 0);
    const auto lines = testsupport::JournalReader(journal).entriesOf("KOB045");
    // The first line tells of the change as if it were made, because it is written before the
    // commit. Only the second, with saved false, takes it back, so the two have to be read
    // together.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"("entry":"KOB045","procedure":"P","application":"TEZRA","secured":true)");
    // Only the start is compared: the text after the path is the reason for the failure.
    EXPECT_THAT(lines[1],
                ::testing::StartsWith(R"("entry":"KOB045","procedure":"P","application":"TEZRA",)"
                                      R"("saved":false,"problem":"koblib: store )" +
                                      path));
    // A new Security, with the reader gone, reads what is really in the file: P is still not
    // secured.
    EXPECT_EQ(Security(named(path)).procedureSecurity("P", "TEZRA"), "0");
}

TEST(SecurityFailClosedTest, UnusableStoresAnswerAsIfEverythingWereRefused) {
    const std::vector<FailClosedCase> cases = {
        {Breakage::BadFileFound, BadFile::Missing},
        {Breakage::BadFileFound, BadFile::Empty},
        {Breakage::BadFileFound, BadFile::NotADatabase},
        {Breakage::BadFileFound, BadFile::OtherDatabase},
        {Breakage::BadFileFound, BadFile::Newer},
        {Breakage::BadFileFound, BadFile::Corrupt},
        {Breakage::BadFileFound, BadFile::NoTables},
        {Breakage::RemovedWhileOpen, BadFile::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(caseName(c));
        TemporaryFolder folder;
        const std::string path = folder / "koblib.sqlite";
        // Made before there is anything at the path, so it is the calls below that have to find
        // the store, or its remains, for themselves.
        Security security(named(path));
        if (c.breakage == Breakage::RemovedWhileOpen) {
            auto store = testing::newStore(path);
            ASSERT_TRUE(store->grant({}, {true, true, true, true}).ok());  // everyone
            // Closes the test's own connection, leaving the one inside security as the only one
            // when the file is removed.
            store.reset();
            // This call is needed to get the store open. Without it the case would be the same as
            // Missing.
            ASSERT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 1);
            // On POSIX systems an open file can be removed and its connection still reads the old
            // contents. A query alone would go on answering 1, so the missing file has to be
            // noticed.
            std::filesystem::remove(path);
        } else {
            testing::makeBadFile(c.bad, path);
        }
        // Taken after the damage and before the calls, to compare with afterwards. It is false for
        // the missing and the removed store, which must not be created again.
        const bool existed = std::filesystem::exists(path);
        const std::string bytes = testing::contentsOf(path);

        suite::testing::JournalFile journal;
        ASSERT_TRUE(journal.opened());
        ::testing::internal::CaptureStderr();
        std::size_t saidAfterFirstRound = 0;
        // The second round shows that the refusal lasts and that its reason is not repeated.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            scribbleRights();
            EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 0);
            EXPECT_TRUE(rightsAllZero());
            // Each call refuses in its own direction: verify with 0, procedureSecurity with "1",
            // as for a secured procedure, and controlSecurity with "1 ", the answer for a hidden
            // control. A "0" or two blanks here would lift a restriction.
            EXPECT_EQ(security.procedureSecurity("Tezra:TreeApp", "TEZRA"), "1");
            EXPECT_EQ(security.controlSecurity("ADM ", "?loc:find", "Tezra:TreeApp", "TEZRA", 0),
                      "1 ");
            // It has no result to check. That nothing was recorded shows in the file's bytes,
            // compared below.
            security.record("Tezra:TreeApp", "TEZRA", "TEZRA", "Tezra_TreeApp");
            EXPECT_FALSE(security.companies("ana").ok());
            EXPECT_EQ(security.userGroup("ana"), std::nullopt);
            if (round == 1) saidAfterFirstRound = journal.entriesOf("KOBLIB").size();
        }
        const std::string stderrText = ::testing::internal::GetCapturedStderr();

        // Nothing was created, recorded or repaired, and nothing was left beside
        // it but, for the store removed while open, SQLite's files of that connection.
        EXPECT_EQ(std::filesystem::exists(path), existed);
        EXPECT_EQ(testing::contentsOf(path), bytes);
        // Compares the folder's whole listing, so a journal, a backup or any other file left
        // beside the store would show.
        std::set<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(folder.path()))
            left.insert(e.path().filename().string());
        if (c.breakage == Breakage::RemovedWhileOpen)
            for (const char* own : {"koblib.sqlite-wal", "koblib.sqlite-shm"}) left.erase(own);
        EXPECT_EQ(left, existed ? std::set<std::string>{"koblib.sqlite"} : std::set<std::string>{});

        // Why, said once per reason: the second round said nothing new.
        const auto said = journal.entriesOf("KOBLIB");
        EXPECT_GE(said.size(), 1u);
        EXPECT_EQ(said.size(), saidAfterFirstRound);
        // Each reason goes both to stderr and to the journal: the newlines counted in the one must
        // equal the KOBLIB entries in the other.
        std::size_t lines = 0;
        for (char ch : stderrText) lines += ch == '\n';
        EXPECT_EQ(lines, said.size()) << stderrText;
        EXPECT_THAT(stderrText, ::testing::HasSubstr(path));
        // failClosed true sets these refusals apart from an ordinary 0, such as pedro's, where the
        // store was read and held no grant.
        for (const auto& line : journal.entriesOf("O_VERIFI"))
            EXPECT_THAT(line, ::testing::EndsWith(R"("failClosed":true)"));
    }
}

TEST(SecurityReopenTest, ANamedStoreThatAppearsLaterIsUsed) {
    TemporaryFolder folder;
    const std::string path = folder / "koblib.sqlite";
    Security security(named(path));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 0);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("does not exist"));
    // The store is a temporary here and closes at the end of the statement, before the same
    // Security asks again.
    ASSERT_TRUE(testing::newStore(path)->grant({}, {true, true, true, false}).ok());
    // The first failure must not stick: the object that answered 0 tries the path again and finds
    // the grant.
    EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 1);
}

// The call that finds the file replaced refuses; the next one reads the new file.
TEST(SecurityReopenTest, AStoreReplacedWhileOpenIsRefusedOnceThenReadAfresh) {
    TemporaryFolder folder;
    const std::string path = folder / "koblib.sqlite";
    {
        auto store = testing::newStore(path);
        ASSERT_TRUE(store->addUser("ana", std::nullopt).ok());
        ASSERT_TRUE(store->grant({Grantee::user("ana"), {}, {}}, {true, true, true, false}).ok());
    }
    Security security(named(path));
    // Opens the first file, so that the rename below happens under a live connection.
    ASSERT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 1);

    const std::string replacement = folder / "replacement.sqlite";
    {
        auto store = testing::newStore(replacement);
        // bob is known only to the new file and ana only to the old one, so each answer below
        // tells which file it came from.
        ASSERT_TRUE(store->addUser("bob", std::nullopt).ok());
        ASSERT_TRUE(store->grant({Grantee::user("bob"), {}, {}}, {true, false, false, false}).ok());
    }
    // The rename puts the new file at the path in one step, while the open connection keeps the
    // old file, which no longer has a name.
    std::filesystem::rename(replacement, path);

    ::testing::internal::CaptureStderr();
    // The new file does grant bob his rights. This 0 is the refusal of the call that notices the
    // exchange, not an answer read from either file.
    EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "bob"), 0);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("was replaced while open"));
    EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "bob"), 1);
    // An answer of 1 would mean that the old file was still being read.
    EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 0);
}

// Another program writing does not keep the store from answering (its write
// lock leaves readers the last commit); one holding it exclusively past the
// timeout does: refused for now, and answered again once the lock goes.
TEST(SecurityReopenTest, OnlyAStoreHeldExclusivelyIsRefused) {
    TemporaryFolder folder;
    const std::string path = folder / "koblib.sqlite";
    ASSERT_TRUE(testing::newStore(path)->grant({}, {true, true, true, false}).ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    {
        Security security(named(path, 20));
        ASSERT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 1);
        // BEGIN IMMEDIATE takes the write lock at once, and the DELETE stays uncommitted. Had the
        // reader seen it, the answer below would be 0.
        ASSERT_EQ(
            sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM grants", nullptr, nullptr, nullptr),
            SQLITE_OK);
        EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 1);  // the last commit's answer
        // Brings the grant back, which the last check of this test relies on.
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Exclusive access needs every other connection gone first.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Made while the lock is held, so it has no earlier connection or answer to fall back on and
    // gives up after 20 ms.
    Security security(named(path, 20));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 0);
    // Nothing in this store secures the procedure, so read normally the answer would be "0". The
    // "1" comes from failing closed.
    EXPECT_EQ(security.procedureSecurity("Tezra:TreeApp", "TEZRA"), "1");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("locked"));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // With locking_mode EXCLUSIVE, SQLite keeps its file lock after the COMMIT. Closing the
    // connection is what frees the store for the last check.
    sqlite3_close(other);
    EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "ana"), 1);
}

}  // namespace
}  // namespace koblib
