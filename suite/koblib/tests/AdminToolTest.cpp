// koblib-admin run as a program on temporary stores: every command and what
// the store then holds and answers, its refusals, the journal, export and
// import, unusable and read-only stores, and two writers at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "AdminRun.h"
#include "ConfirmedWait.h"
#include "PgServer.h"
#include "Security.h"
#include "StoreFiles.h"
#include "StoreSettings.h"
#include "ToolCopy.h"
#include "runtime/Journal.h"
#include "runtime/Text.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/JournalReader.h"
#include "testsupport/TemporaryFolder.h"

namespace koblib {
namespace {

using testing::AdminResult;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::runAdmin;
using testing::ToolCopy;

constexpr uid_t kNobody = 65534;

class AdminToolTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(admin({"create"}).status, 0); }

    AdminResult admin(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--store", path_});
        return runAdmin(arguments);
    }
    // Runs a command that must work.
    void must(const std::vector<std::string>& arguments) {
        const auto result = admin(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
    }
    std::string listed() { return admin({"list"}).out; }

    testsupport::TemporaryFolder folder_;
    std::string path_ = folder_ / "koblib.sqlite";
};

const char* const kHeader =
    "koblib-store 1\n"
    "# A KOBLIB security store. Texts are in double quotes; * is every one.\n";

TEST_F(AdminToolTest, VersionIsTheProjectsAndNeedsNoStore) {
    const auto result = runAdmin({"--store", "/nonexistent/folder/store.sqlite", "--version"});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "koblib-admin " TEZRA_VERSION "\n");
    EXPECT_TRUE(result.err.empty());
    EXPECT_THAT(runAdmin({"--help"}).out, HasSubstr("--version"));
}

TEST_F(AdminToolTest, HelpDescribesEveryCommand) {
    const auto result = runAdmin({"--help"});
    ASSERT_EQ(result.status, 0);
    for (const char* command :
         {"create [--parents]",  "restore FILE",          "list",
          "export FILE",         "import FILE",           "add-group CODE",
          "remove-group CODE",   "add-user NAME",         "remove-user NAME",
          "set-group USER",      "grant WHO APPLICATION", "revoke WHO",
          "security on|off",     "control GROUP",         "add-company CODE NAME",
          "remove-company CODE", "allow-company WHO",     "deny-company WHO",
          "copy FROM TO",        "postgresql://",         "--journal FILE"})
        EXPECT_THAT(result.out, HasSubstr(command));
    EXPECT_TRUE(result.err.empty());
}

TEST_F(AdminToolTest, EachCommandChangesWhatTheStoreHolds) {
    must({"add-group", "ADM", "Administradores"});
    must({"add-group", "VEN"});
    must({"add-group", "VEN", "Ventas"});  // a new description
    must({"add-user", "ana", "ADM"});
    must({"add-user", "luis"});
    must({"add-user", "pedro", "VEN"});
    must({"set-group", "luis", "VEN"});
    must({"set-group", "pedro", "-"});
    must({"grant", "user:ana", "TEZRA", "Tezra:TreeApp", "add,change"});
    must({"grant", "user:ana", "TEZRA", "Tezra:TreeApp", "view-only"});  // replaces
    must({"grant", "group:VEN", "*", "*", "run"});
    must({"grant", "everyone", "TEZRA", "ZUR:BRWTHY", "add,change,delete,view-only"});
    must({"grant", "user:luis", "QUVO", "*", "delete"});
    must({"revoke", "user:luis", "QUVO", "*"});
    must({"security", "on", "TEZRA", "Tezra:TreeApp"});
    must({"security", "on", "TEZRA", "Zur:BrwThy"});
    must({"security", "off", "TEZRA", "ZUR:BRWTHY"});
    must({"control", "ADM", "TEZRA", "Tezra:TreeApp", "?Button4", "hidden"});
    must({"control", "ADM", "TEZRA", "Tezra:TreeApp", "?Button7", "disabled"});
    must({"control", "VEN", "TEZRA", "Tezra:TreeApp", "?loc:find", "request2"});
    must({"control", "ADM", "TEZRA", "TEZRA:TREEAPP", "?BUTTON7", "unrestricted"});
    must({"add-company", "01", "Compañía Principal"});
    must({"add-company", "02", "Sur"});
    must({"add-company", "03", "Oeste"});
    must({"remove-company", "03"});
    must({"allow-company", "everyone", "01"});
    must({"allow-company", "user:ana", "02"});
    must({"allow-company", "user:pedro", "02"});
    must({"remove-user", "pedro"});
    EXPECT_EQ(listed(), std::string(kHeader) +
                            "group \"ADM\" \"Administradores\"\n"
                            "group \"VEN\" \"Ventas\"\n"
                            "user \"ana\" \"ADM\"\n"
                            "user \"luis\" \"VEN\"\n"
                            "grant everyone \"TEZRA\" \"ZUR:BRWTHY\" add,change,delete,view-only\n"
                            "grant group \"VEN\" * * run\n"
                            "grant user \"ana\" \"TEZRA\" \"Tezra:TreeApp\" view-only\n"
                            "security \"TEZRA\" \"Tezra:TreeApp\"\n"
                            "control \"TEZRA\" \"ADM\" \"Tezra:TreeApp\" \"?Button4\" hidden\n"
                            "control \"TEZRA\" \"VEN\" \"Tezra:TreeApp\" \"?loc:find\" request2\n"
                            "company \"01\" \"Compañía Principal\"\n"
                            "company \"02\" \"Sur\"\n"
                            "access everyone \"01\"\n"
                            "access user \"ana\" \"02\"\n");
    must({"deny-company", "user:ana", "02"});
    must({"set-group", "luis", "ADM"});
    must({"remove-group", "VEN"});  // empty now: its grant and control settings go with it
    EXPECT_EQ(listed(), std::string(kHeader) +
                            "group \"ADM\" \"Administradores\"\n"
                            "user \"ana\" \"ADM\"\n"
                            "user \"luis\" \"ADM\"\n"
                            "grant everyone \"TEZRA\" \"ZUR:BRWTHY\" add,change,delete,view-only\n"
                            "grant user \"ana\" \"TEZRA\" \"Tezra:TreeApp\" view-only\n"
                            "security \"TEZRA\" \"Tezra:TreeApp\"\n"
                            "control \"TEZRA\" \"ADM\" \"Tezra:TreeApp\" \"?Button4\" hidden\n"
                            "company \"01\" \"Compañía Principal\"\n"
                            "company \"02\" \"Sur\"\n"
                            "access everyone \"01\"\n");
}

// The rights the tool gives and takes are what O_VERIFI answers: a user's
// own grants and the group's together, each grantee's most specific grant.
TEST_F(AdminToolTest, GrantAndRevokeChangeWhatVerifyAnswers) {
    must({"add-group", "G"});
    must({"add-user", "ana", "G"});
    Security security(testing::storeSettings(path_, 1000));
    struct Step {
        std::vector<std::string> command;
        int answer;
        Rights rights;
    };
    const std::vector<Step> steps = {
        {{"grant", "group:G", "TEZRA", "*", "view-only"}, 1, {false, false, false, true}},
        {{"grant", "user:ana", "TEZRA", "Tezra:TreeApp", "add"}, 1, {true, false, false, true}},
        // The group's grant naming the procedure counts before its grant for all.
        {{"grant", "group:G", "TEZRA", "TEZRA:TREEAPP", "change"}, 1, {true, true, false, false}},
        {{"revoke", "group:G", "TEZRA", "tezra:treeapp"}, 1, {true, false, false, true}},
        {{"revoke", "user:ana", "TEZRA", "Tezra:TreeApp"}, 1, {false, false, false, true}},
        {{"set-group", "ana", "-"}, 0, {}},
        {{"grant", "everyone", "*", "*", "delete"}, 1, {false, false, true, false}},
        {{"revoke", "everyone", "*", "*"}, 0, {}},
    };
    for (const auto& step : steps) {
        std::string line;
        for (const auto& word : step.command) line += word + " ";
        SCOPED_TRACE(line);
        must(step.command);
        EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA       ", "ana"), step.answer);
        const auto rights = security.rightsOf("Tezra:TreeApp", "TEZRA", "ana").value();
        EXPECT_EQ(rights.value_or(Rights{}), step.rights);
    }
}

TEST_F(AdminToolTest, RefusalsSayWhyExitNonZeroAndChangeNothing) {
    must({"add-group", "G"});
    must({"add-user", "ana", "G"});
    const std::string before = listed();
    struct Case {
        std::vector<std::string> command;
        int status;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"add-group", "GRUPO"}, 1, "the group \"GRUPO\" is longer than its 4 characters"},
        {{"grant", "user:ana", "APLICACION_13", "*", "run"},
         1,
         "the application code \"APLICACION_13\" is longer than its 12 characters"},
        {{"control", "G", "TEZRA", "Tezra:TreeApp", std::string(42, 'c'), "hidden"},
         1,
         "is longer than its 41 characters; it is refused, not cut"},
        {{"add-user", std::string(256, 'u')}, 1, "longer than its 255 characters"},
        {{"add-user", "ana"}, 1, "the user \"ana\" already exists"},
        {{"add-user", "bob", "X"}, 1, "there is no group \"X\""},
        {{"grant", "user:bob", "*", "*", "run"}, 1, "there is no user \"bob\""},
        {{"revoke", "user:ana", "TEZRA", "*"}, 1, "there is no grant to user \"ana\""},
        {{"remove-group", "G"}, 1, "the group \"G\" still has 1 user"},
        {{"control", "X", "TEZRA", "Tezra:TreeApp", "?Button4", "hidden"}, 1, "no group \"X\""},
        {{"grant", "user:ana", "*", "*", "add,fly"}, 1, "is not a list of add, change"},
        {{"grant", "nobody", "*", "*", "run"}, 1, "is not user:NAME, group:CODE or everyone"},
        {{"control", "G", "TEZRA", "P", "?B", "shown"}, 1, "is not unrestricted, hidden"},
        {{"security", "maybe", "TEZRA", "P"}, 1, "takes on or off"},
        {{"allow-company", "everyone", "99"}, 1, "there is no company \"99\""},
        {{"add-user", "\xE6\x97\xA5"}, 2, "holds characters Windows-1252 cannot hold"},
        {{"add-user"}, 2, "usage: koblib-admin add-user NAME [GROUP]"},
        {{"fly"}, 2, "unknown command fly"},
        {{"--color", "list"}, 2, "unknown option --color"},
        {{"create"}, 1, "already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0]);
        const auto result = admin(c.command);
        EXPECT_EQ(result.status, c.status);
        EXPECT_THAT(result.err, HasSubstr(c.says));
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    EXPECT_EQ(listed(), before);
}

TEST_F(AdminToolTest, EveryChangeIsJournaledAndListingIsNot) {
    const std::string journal = folder_ / "journal.jsonl";
    auto journaled = [&](std::vector<std::string> command) {
        command.insert(command.begin(), {"--journal", journal});
        return admin(command);
    };
    ASSERT_EQ(journaled({"add-group", "G", "Grupo \"G\""}).status, 0);
    ASSERT_EQ(journaled({"list"}).status, 0);
    ASSERT_EQ(journaled({"add-user", "o'brien; --", "G"}).status, 0);
    ASSERT_EQ(journaled({"add-group", "GRUPO"}).status, 1);
    const auto entries = testsupport::JournalReader(journal).entries();
    const std::string store = R"("store":)" + rt::jsonQuote(path_);
    EXPECT_THAT(
        entries,
        ::testing::ElementsAre(
            R"("entry":"koblib-admin","command":"add-group","arguments":"\"G\" \"Grupo \\\"G\\\"\"",)" +
                store + R"(,"done":true,"problem":"")",
            R"("entry":"koblib-admin","command":"add-user","arguments":"\"o'brien; --\" \"G\"",)" +
                store + R"(,"done":true,"problem":"")",
            R"("entry":"koblib-admin","command":"add-group","arguments":"\"GRUPO\"",)" + store +
                R"(,"done":false,"problem":"koblib: the group \"GRUPO\" is longer than its 4 characters; it is refused, not cut")"));
}

// With a journal that cannot take its line, a change is not made, whether
// it is a change of the store, a whole import, a copy into another store or
// a store made; the tool says why and exits 3.
TEST_F(AdminToolTest, AChangeTheJournalCannotHoldIsNotMade) {
    must({"add-group", "G"});
    const std::string before = listed();
    const std::string exported = folder_ / "store.txt";
    must({"export", exported});
    const std::string copy = folder_ / "copy.sqlite";
    const std::string made = folder_ / "made.sqlite";
    const std::vector<std::vector<std::string>> changes = {
        {"add-group", "H"},    {"remove-group", "G"},       {"import", exported},
        {"copy", path_, copy}, {"--store", made, "create"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.front());
        std::vector<std::string> line = {"--journal", "/dev/full"};
        line.insert(line.end(), change.begin(), change.end());
        const auto result = admin(line);
        EXPECT_EQ(result.status, 3);
        EXPECT_THAT(result.err,
                    HasSubstr("koblib-admin: the journal /dev/full cannot be written; nothing was "
                              "changed"));
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_EQ(listed(), before);
    }
    // The copy's target was made empty before the copy was refused.
    EXPECT_EQ(admin({"--store", copy, "list"}).out, kHeader);
    EXPECT_FALSE(std::filesystem::exists(made));
    // Reading journals nothing, so a journal that fails is no matter.
    EXPECT_EQ(admin({"--journal", "/dev/full", "list"}).status, 0);
    EXPECT_EQ(admin({"--journal", folder_ / "no/such/folder/j", "list"}).status, 1);
    EXPECT_EQ(admin({"list", "--store"}).status, 2);
}

// The tool's lines say who ran it and where, like the host's.
TEST_F(AdminToolTest, ItsLinesSayWhichProcessAndUserMadeTheChange) {
    const std::string journal = folder_ / "journal.jsonl";
    ASSERT_EQ(admin({"--journal", journal, "add-group", "G"}).status, 0);
    ASSERT_EQ(admin({"--journal", journal, "add-group", "H"}).status, 0);
    const auto lines = testsupport::JournalReader(journal).lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string osUser = R"("osUser":)" + rt::jsonQuote(::getpwuid(::geteuid())->pw_name);
    const std::string suiteUser =
        R"("suiteUser":)" + rt::jsonQuote(::getpwuid(::geteuid())->pw_name);
    std::vector<std::string> sessions;
    for (const auto& line : lines) {
        EXPECT_THAT(line, HasSubstr(osUser));
        EXPECT_THAT(line, HasSubstr(suiteUser));
        EXPECT_THAT(line, HasSubstr(R"("machine":")"));
        EXPECT_THAT(line, ::testing::ContainsRegex(R"("pid":[0-9]+,)"));
        const auto at = line.find(R"("session":")");
        ASSERT_NE(at, std::string::npos) << line;
        sessions.push_back(line.substr(at + 11, 32));
        EXPECT_THAT(sessions.back(), ::testing::MatchesRegex("[0-9a-f]{32}"));
    }
    EXPECT_NE(sessions[0], sessions[1]) << "two runs, one session";
}

TEST(AdminToolStoreTest, UnusableStoresAreNamedAndTheToolExitsNonZero) {
    const std::string newer =
        "was written by a newer KOBLIB (schema " + std::to_string(SqliteStore::kSchemaVersion + 1);
    const std::pair<testing::BadFile, std::string> cases[] = {
        {testing::BadFile::Missing, "does not exist"},
        {testing::BadFile::Empty, "is empty"},
        {testing::BadFile::NotADatabase, "is not a database"},
        {testing::BadFile::OtherDatabase, "is not a KOBLIB store"},
        {testing::BadFile::Newer, newer},
        {testing::BadFile::Corrupt, "is damaged"},
        {testing::BadFile::NoTables, "does not have the tables"},
    };
    for (const auto& [bad, says] : cases) {
        SCOPED_TRACE(testing::nameOf(bad));
        testsupport::TemporaryFolder folder;
        const std::string path = folder / "koblib.sqlite";
        testing::makeBadFile(bad, path);
        const std::string bytes = testing::contentsOf(path);
        const std::string journal = folder / "journal.jsonl";
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"list"}, {"add-group", "G"}}) {
            std::vector<std::string> line = {"--store", path, "--journal", journal};
            line.insert(line.end(), command.begin(), command.end());
            const auto result = runAdmin(line);
            EXPECT_EQ(result.status, 1);
            EXPECT_THAT(result.err, HasSubstr("koblib: store " + path + " " + says));
        }
        EXPECT_THAT(testing::contentsOf(journal), HasSubstr(says));
        EXPECT_EQ(testing::contentsOf(path), bytes);
    }
}

TEST(AdminToolStoreTest, AServerUriIsNeverTakenForAFileAndItsPasswordNeverShows) {
    // libpq quotes a password whose escape is broken, when it is given one.
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://desk:s3cret@127.0.0.1:1/koblib", "postgresql://desk@127.0.0.1:1/koblib"},
        {"postgresql://desk:s3cret%off@127.0.0.1:1/koblib", "postgresql://(a malformed URI)"},
        {"postgresql://desk@127.0.0.1:1/koblib?password=s3cret%off",
         "postgresql://(a malformed URI)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        testsupport::TemporaryFolder folder;
        const std::string journal = folder / "journal.jsonl";
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"create"}, {"list"}, {"add-group", "G"}}) {
            SCOPED_TRACE(command.front());
            std::vector<std::string> line = {"--store", c.uri, "--journal", journal};
            line.insert(line.end(), command.begin(), command.end());
            const auto result = runAdmin(line);
            EXPECT_EQ(result.status, 1);
            EXPECT_THAT(result.err, HasSubstr("koblib: store " + std::string(c.shown) + " "));
            EXPECT_THAT(result.err + result.out, Not(HasSubstr("s3cret")));
        }
        EXPECT_THAT(testing::contentsOf(journal), Not(HasSubstr("s3cret")));
        EXPECT_FALSE(std::filesystem::exists("postgresql:"));
        EXPECT_THAT(testing::contentsOf(journal), HasSubstr(c.shown));
    }
}

TEST_F(AdminToolTest, HostileNamesStayData) {
    // Quotes, semicolons, percent signs, SQL, escapes and Windows-1252 letters.
    const std::vector<std::string> users = {"o'brien",     "x\"; DROP TABLE users; --",
                                            "100%_%",      "back\\slash",
                                            "Peña €uro Ÿ", "' OR '1'='1"};
    must({"add-group", "G;'%"});
    for (const auto& user : users) {
        must({"add-user", user, "G;'%"});
        must({"grant", "user:" + user, "TEZRA", user + ":Proc", "add"});
    }
    must({"control", "G;'%", "TEZRA", "P'%;", "?\"x\"", "disabled"});
    Security security(testing::storeSettings(path_, 1000));
    for (const auto& user : users) {
        SCOPED_TRACE(user);
        const std::string cp1252 = rt::fromUtf8(user);
        EXPECT_EQ(security.verify(cp1252 + ":PROC", "TEZRA", cp1252), 1);
        EXPECT_EQ(security.verify("%", "TEZRA", cp1252), 0);  // a percent sign is no wildcard
        EXPECT_EQ(security.userGroup(cp1252), "G;'%");
    }
    EXPECT_EQ(security.verify("o'brien:Proc", "TEZRA", "' OR '1'='1"), 0);
    EXPECT_EQ(security.controlSecurity("G;'%", "?\"X\"", "p'%;", "TEZRA", 0), "1D");
    const std::string listing = listed();
    EXPECT_THAT(listing, HasSubstr("user \"x\\\"; DROP TABLE users; --\" \"G;'%\"\n"));
    EXPECT_THAT(listing, HasSubstr("user \"back\\\\slash\" \"G;'%\"\n"));
    EXPECT_THAT(listing, HasSubstr("user \"Peña €uro Ÿ\" \"G;'%\"\n"));
}

// A store with a row of every kind, "every" scopes and a setting written
// elsewhere: exported, imported into a new store and exported again.
TEST_F(AdminToolTest, ExportThenImportGivesAnIdenticalStore) {
    {
        auto store = testing::openStore(path_);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->addGroup("ADM", "Administraci\xF3n \"central\"").ok());
        ASSERT_TRUE(store->addGroup("VEN", "").ok());
        ASSERT_TRUE(store->addUser("ana", std::string("ADM")).ok());
        ASSERT_TRUE(store->addUser("tab\there\nnew line\x01", std::nullopt).ok());
        ASSERT_TRUE(store
                        ->grant({Grantee::user("ana"), "TEZRA", "Tezra:TreeApp"},
                                {true, false, true, false})
                        .ok());
        ASSERT_TRUE(store->grant({Grantee::group("VEN"), {}, {}}, {}).ok());
        ASSERT_TRUE(
            store->grant({Grantee::everyone(), {}, "Zur:BrwThy"}, {false, false, false, true})
                .ok());
        ASSERT_TRUE(
            store->recordProcedure("Tezra:TreeApp", "TEZRA", "TEZRA", "Tezra_TreeApp").ok());
        ASSERT_TRUE(store->setProcedureSecurity("Tezra:TreeApp", "TEZRA", true).ok());
        ASSERT_TRUE(store
                        ->setControl("ADM", "?Button4", "Tezra:TreeApp", "TEZRA",
                                     ControlSetting::DisabledOnTwo)
                        .ok());
        ASSERT_TRUE(store->setControlText("VEN", "?Button3", "Tezra:TreeApp", "", "1d").ok());
        ASSERT_TRUE(store
                        ->addCompany("01",
                                     "Compa\xF1\xED"
                                     "a")
                        .ok());
        ASSERT_TRUE(store->allowCompany(std::nullopt, "01").ok());
        ASSERT_TRUE(store->allowCompany(std::string("ana"), "01").ok());
    }
    const std::string exported = folder_ / "store.txt";
    must({"export", exported});
    const std::string copy = folder_ / "copy.sqlite";
    ASSERT_EQ(runAdmin({"--store", copy, "create"}).status, 0);
    ASSERT_EQ(runAdmin({"--store", copy, "add-user", "someone"}).status, 0);  // replaced whole
    const auto imported = runAdmin({"--store", copy, "import", exported});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(runAdmin({"--store", copy, "list"}).out, testing::contentsOf(exported));
    EXPECT_EQ(testing::openStore(copy)->contents().value(),
              testing::openStore(path_)->contents().value());
    EXPECT_THAT(testing::contentsOf(exported), HasSubstr("\"tab\\there\\nnew line\\x01\""));
}

TEST_F(AdminToolTest, AnImportFileWithAnErrorIsRefusedWholeNamingTheLine) {
    must({"add-group", "OLD"});
    const std::string before = listed();
    const std::string good = std::string(kHeader) + "group \"G\" \"\"\nuser \"ana\" \"G\"\n";
    struct Case {
        std::string text;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"", "the file is empty"},
        {"group \"G\" \"\"\n", "line 1: expected \"koblib-store 1\""},
        {"koblib-store 2\n", "line 1: expected \"koblib-store 1\""},
        {good + "grant user \"bob\" * * run\n", "line 5 of "},
        {good + "grant user \"bob\" * * run\n", "there is no user \"bob\""},
        {good + "group \"GRUPO\" \"\"\n", "longer than its 4 characters"},
        {good + "\n# comment\nfly \"x\"\n", "line 7: unknown row fly"},
        {good + "group \"H\n", "line 5: a text has no closing quote"},
        {good + "group \"H\" \"\\q\"\n", "line 5: unknown escape \\q"},
        {good + "group \"H\"\n", "line 5: the description is missing"},
        {good + "group \"H\" \"\" extra\n", "line 5: unexpected extra at the end"},
        {good + "grant user \"ana\" * * fly\n", "line 5: expected rights among"},
        {good + "control \"A\" \"G\" \"P\" \"C\" shown\n", "line 5: expected hidden, disabled"},
        {good + "group \"\xE6\x97\xA5\" \"\"\n", "Windows-1252 cannot hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string file = folder_ / "bad.txt";
        testing::writeFile(file, c.text);
        const auto result = admin({"import", file});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(c.says));
        EXPECT_THAT(result.err, HasSubstr("nothing was changed"));
        EXPECT_EQ(listed(), before);
    }
}

// A store holds one row of a kind per key, so a second row with the same key
// would silently win: it is refused, naming both lines. Keys compare as the
// store compares them; rows that only look alike are both kept.
TEST_F(AdminToolTest, AnImportFileThatRepeatsARowIsRefusedNamingBothLines) {
    must({"add-group", "OLD"});
    const std::string before = listed();
    const std::string good = std::string(kHeader) +
                             "group \"G\" \"\"\n"
                             "user \"ana\" \"G\"\n";  // lines 3 and 4
    struct Case {
        std::string second;  // line 6, after the one of line 5
        std::string first;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"group \"H\" \"other\"", "group \"H\" \"\"", "a group with the same code"},
        {"group \"H  \" \"\"", "group \"H\" \"\"", "a group with the same code"},
        {"user \"bob\" -", "user \"bob\" \"G\"", "a user with the same name"},
        {"grant user \"ana\" * \"TEZRA:TREEAPP\" add", "grant user \"ana\" * \"Tezra:TreeApp\" run",
         "a grant to the same grantee"},
        {"grant everyone * * run", "grant everyone * * add", "a grant to the same grantee"},
        {"procedure \"TEZRA\" \"tezra:treeapp\" \"M\" \"U\"",
         "procedure \"TEZRA\" \"Tezra:TreeApp\" \"TEZRA\" \"Tezra_TreeApp\"",
         "a procedure of the same application and name"},
        {"security \"TEZRA\" \"Tezra:TreeApp \"", "security \"TEZRA \" \"TEZRA:TREEAPP\"",
         "security for the same application and procedure"},
        {"control \"TEZRA\" \"G\" \"P\" \"?button4\" disabled",
         "control \"TEZRA\" \"G\" \"P\" \"?Button4\" hidden", "a control setting for the same"},
        {"company \"01\" \"Otra\"", "company \"01\" \"Una\"", "a company with the same code"},
        {"access everyone \"01\"", "access everyone \"01\"", "access for the same user"},
        {"access user \"ana\" \"01\"", "access user \"ana\" \"01\"", "access for the same user"},
    };
    const std::string file = folder_ / "twice.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        testing::writeFile(file, good + c.first + "\n" + c.second + "\n");
        const auto result = admin({"import", file});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr("line 6: " + c.says));
        EXPECT_THAT(result.err, HasSubstr("as line 5"));
        EXPECT_EQ(listed(), before);
    }

    const std::string alike = good +
                              "group \"GG\" \"\"\n"
                              "user \"Ana\" -\n"
                              "user \"G\" -\n"
                              "grant user \"G\" * * run\n"
                              "grant group \"G\" * * run\n"
                              "grant group \"G\" \"TEZRA\" * run\n"
                              "grant group \"G\" * \"Tezra:TreeApp\" run\n"
                              "control \"TEZRA\" \"G\" \"P\" \"?Button4\" hidden\n"
                              "control \"TEZRA\" \"GG\" \"P\" \"?Button4\" hidden\n"
                              "company \"01\" \"Una\"\n"
                              "access everyone \"01\"\n"
                              "access user \"ana\" \"01\"\n";
    testing::writeFile(file, alike);
    const auto imported = admin({"import", file});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_THAT(imported.out, HasSubstr("imported 14 rows"));
}

// Two programs changing the store at once: every change of both is kept.
TEST_F(AdminToolTest, TwoWritersAtOnceLoseNothing) {
    constexpr int kEach = 15;
    must({"add-group", "G"});
    auto writer = [&](const std::string& prefix, bool* allDone) {
        *allDone = true;
        for (int n = 0; n < kEach; ++n) {
            const auto r = admin({"add-user", prefix + std::to_string(n), "G"});
            const auto g =
                admin({"grant", "user:" + prefix + std::to_string(n), "TEZRA", "*", "view-only"});
            *allDone = *allDone && r.status == 0 && g.status == 0;
        }
    };
    bool firstDone = false, secondDone = false;
    std::thread first(writer, "a", &firstDone), second(writer, "b", &secondDone);
    first.join();
    second.join();
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(secondDone);
    const auto contents = testing::openStore(path_)->contents().value();
    EXPECT_EQ(contents.users.size(), 2u * kEach);
    EXPECT_EQ(contents.grants.size(), 2u * kEach);
}

// A store whose file this user may not write: it is read and listed, and
// every change is refused as such, leaving nothing beside the store. Run as
// another user when the tests run as root (who may write anything), in the
// supported set-up: the store is root's, read through its group.
TEST_F(AdminToolTest, AStoreThatCanOnlyBeReadAnswersAndRefusesChanges) {
    must({"add-group", "G"});
    std::optional<ToolCopy> asNobody;
    if (::geteuid() == 0) {
        asNobody.emplace(kNobody);
        ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(path_.c_str(), 0, kNobody), 0);
        ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    } else {
        ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    }
    auto runAs = [&](const std::vector<std::string>& arguments) {
        return asNobody ? asNobody->run(arguments) : runAdmin(arguments);
    };
    const std::string imported = folder_ / "none.txt";
    testing::writeFile(imported, std::string(kHeader));
    const std::string before = testing::contentsOf(path_);
    const auto listing = runAs({"--store", path_, "list"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_THAT(listing.out, HasSubstr("group \"G\" \"\""));
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"add-user", "ana"}, {"import", imported}, {"restore", path_}}) {
        std::vector<std::string> command = {"--store", path_};
        command.insert(command.end(), change.begin(), change.end());
        const auto refused = runAs(command);
        EXPECT_EQ(refused.status, 1);
        EXPECT_THAT(refused.err, HasSubstr("can only be read"));
    }
    EXPECT_EQ(testing::contentsOf(path_), before);
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path()))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"koblib.sqlite", "none.txt"}));

    // With the folder closed too, it reads as before.
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0555), 0);
    const auto closed = runAs({"--store", path_, "list"});
    ::chmod(folder_.path().c_str(), 0755);
    EXPECT_EQ(closed.status, 0) << closed.err;
    EXPECT_EQ(closed.out, listing.out);
    // And its owner changes it as ever.
    must({"add-user", "ana"});
}

// create makes no missing folder unless asked to, and says why.
TEST_F(AdminToolTest, CreateMakesNoMissingFolderUnlessAsked) {
    const std::string store = folder_ / "new/sub/koblib.sqlite";
    const auto refused = runAdmin({"--store", store, "create"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("its folder " + folder_ / "new/sub" + " does not exist"));
    EXPECT_THAT(refused.err, HasSubstr("create --parents makes the missing folders"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "new"));
    const auto wrong = runAdmin({"--store", store, "create", "--parent"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_THAT(wrong.err, HasSubstr("create takes only --parents"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "new"));

    const auto made = runAdmin({"--store", store, "create", "--parents"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(testing::openStore(store));
    for (const char* folder : {"new", "new/sub"}) {
        struct stat info {};
        ASSERT_EQ(::stat((folder_ / folder).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

// Another user cannot make the tool create folders where that user may not,
// even with --parents, nor at the file system's root; it says why.
TEST_F(AdminToolTest, CreateAsAnotherUserMakesNoFolderItMayNot) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user is run as nobody, which needs root";
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    const ToolCopy tool(kNobody);
    const std::string atRoot = "/tezra-admin-test-" + std::to_string(::getpid());
    struct Case {
        std::string store;
        std::vector<std::string> arguments;
        std::string says;
    };
    const std::vector<Case> cases = {
        {folder_ / "new/koblib.sqlite", {}, "does not exist"},
        {folder_ / "new/koblib.sqlite", {"--parents"}, "cannot get its folder: Permission denied"},
        {atRoot + "/koblib.sqlite", {}, "its folder " + atRoot + " does not exist"},
        {atRoot + "/koblib.sqlite", {"--parents"}, "cannot get its folder: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store + (c.arguments.empty() ? "" : " --parents"));
        std::vector<std::string> command{"--store", c.store, "create"};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const auto refused = tool.run(command);
        EXPECT_EQ(refused.status, 1);
        EXPECT_THAT(refused.err, HasSubstr(c.says));
        EXPECT_FALSE(std::filesystem::exists(folder_ / "new"));
        EXPECT_FALSE(std::filesystem::exists(atRoot));
    }
}

// A host has the store open (here, this process) and another program is
// reading it, when a backup in which ana's grant is gone is restored: the
// restore waits for the reader, and the host's next answer is the backup's.
TEST_F(AdminToolTest, ARestoreWhileAHostRunsIsItsNextAnswer) {
    must({"add-user", "ana"});
    const std::string backup = folder_ / "backup.sqlite";
    std::filesystem::copy_file(path_, backup);
    must({"grant", "user:ana", "TEZRA", "*", "add,change"});
    const std::string backupBytes = testing::contentsOf(backup);
    const std::string backupListing = runAdmin({"--store", backup, "list"}).out;

    Security host(testing::storeSettings(path_, 1000));
    ASSERT_EQ(host.verify("Tezra:TreeApp", "TEZRA", "ana"), 1);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM grants", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    });
    const auto restored = admin({"restore", backup});
    letGo.join();
    sqlite3_close(reader);
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_THAT(restored.out, HasSubstr("restored the store from " + backup));

    EXPECT_EQ(host.verify("Tezra:TreeApp", "TEZRA", "ana"), 0);
    EXPECT_EQ(listed(), backupListing);
    EXPECT_TRUE(testing::contentsOf(backup) == backupBytes) << "the backup was written";
}

// A backup that is no good store is refused, naming it, and the store is left as it was.
TEST_F(AdminToolTest, ARestoreFromAFileThatIsNoGoodStoreChangesNothing) {
    must({"add-group", "G"});
    const std::string before = listed();
    for (const auto bad :
         {testing::BadFile::Missing, testing::BadFile::Empty, testing::BadFile::NotADatabase,
          testing::BadFile::OtherDatabase, testing::BadFile::Newer, testing::BadFile::Corrupt,
          testing::BadFile::NoTables}) {
        SCOPED_TRACE(testing::nameOf(bad));
        testsupport::TemporaryFolder elsewhere;
        const std::string backup = elsewhere / "backup.sqlite";
        testing::makeBadFile(bad, backup);
        const auto refused = admin({"restore", backup});
        EXPECT_EQ(refused.status, 1);
        EXPECT_THAT(refused.err, HasSubstr("store " + backup + " "));
        EXPECT_THAT(refused.err, HasSubstr("nothing was changed"));
        EXPECT_EQ(listed(), before);
    }
}

}  // namespace
}  // namespace koblib

namespace koblib {
namespace {

// koblib-admin on a PostgreSQL store, beside a file store.
class AdminPgTest : public AdminToolTest {
  protected:
    void SetUp() override {
        KOBLIB_NEED_SERVER();
        AdminToolTest::SetUp();
        database_ = std::make_unique<testing::TestDatabase>();
        must({"add-group", "ADM", "Administraci\xC3\xB3n"});
        // UTF-8 on the command line, Windows-1252 in the suite, including
        // the five bytes Windows-1252 leaves undefined (as C1 code points).
        must({"add-user",
              "Pe\xC3\xB1"
              "a \xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
              "ADM"});
        must({"add-user", "o'brien; --%"});
        must({"grant", "group:ADM", "TEZRA", "Polit:Definici\xC3\xB3n", "add,change"});
        must({"grant", "everyone", "*", "*", "view-only"});
        must({"control", "ADM", "TEZRA", "Polit:Definici\xC3\xB3n", "?Bot\xC3\xB3n", "hidden"});
        must({"add-company", "01",
              "Compa\xC3\xB1\xC3\xAD"
              "a"});
        must({"allow-company", "everyone", "01"});
    }

    AdminResult on(const std::string& store, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--store", store});
        return runAdmin(arguments);
    }

    std::unique_ptr<testing::TestDatabase> database_;
};

TEST_F(AdminPgTest, ACopyToPostgresqlAndBackGivesAnIdenticalExport) {
    const auto there = admin({"copy", path_, database_->uri()});
    ASSERT_EQ(there.status, 0) << there.err;
    // The server's URI has no password: it is shown as it was given.
    EXPECT_THAT(there.out, HasSubstr("copied " + path_ + " to " + database_->uri()));
    const std::string back = folder_ / "back.sqlite";
    const auto home = runAdmin({"copy", database_->uri(), back});
    ASSERT_EQ(home.status, 0) << home.err;
    const std::string original = listed();
    // The export is UTF-8: the five undefined bytes come back as C1 code points.
    EXPECT_THAT(original,
                HasSubstr("user \"Pe\xC3\xB1"
                          "a \xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\" \"ADM\""));
    EXPECT_EQ(on(database_->uri(), {"list"}).out, original);
    EXPECT_EQ(on(back, {"list"}).out, original);
}

TEST_F(AdminPgTest, ACopyIntoAStoreThatHoldsAnythingIsRefused) {
    ASSERT_EQ(admin({"copy", path_, database_->uri()}).status, 0);
    const std::string other = folder_ / "other.sqlite";
    ASSERT_EQ(on(other, {"create"}).status, 0);
    ASSERT_EQ(on(other, {"add-group", "X"}).status, 0);
    for (const std::string& target : {database_->uri(), other}) {
        SCOPED_TRACE(target);
        const std::string before = on(target, {"list"}).out;
        const auto again = runAdmin({"copy", path_, target});
        EXPECT_EQ(again.status, 1);
        EXPECT_THAT(again.err, HasSubstr("is not empty"));
        EXPECT_EQ(on(target, {"list"}).out, before);
    }
}

// Two processes on one server: what koblib-admin writes is what this
// process's next O_VERIFI answers.
TEST_F(AdminPgTest, AChangeMadeByTheToolIsTheHostsNextAnswer) {
    ASSERT_EQ(on(database_->uri(), {"create"}).status, 0);
    Settings settings = testing::storeSettings(database_->uri(), 1000);
    Security host(settings);
    // The host keeps answers: the tool's change is its answer once it heard of it.
    const auto reader = database_->connect();
    ASSERT_TRUE(reader);
    EXPECT_EQ(host.verify("Polit:Definici\xF3n", "TEZRA", "o'brien; --%"), 0);  // an empty store
    const std::string file = folder_ / "store.txt";
    ASSERT_EQ(admin({"export", file}).status, 0);
    const auto imported = on(database_->uri(), {"import", file});
    ASSERT_EQ(imported.status, 0) << imported.err;
    testing::waitUntilHeard(host, *reader, true);
    EXPECT_EQ(host.verify("Polit:Definici\xF3n", "TEZRA", "o'brien; --%"), 1);
    EXPECT_EQ(host.verify("POLIT:DEFINICI\xD3N", "TEZRA",
                          "Pe\xF1"
                          "a \x80\x81\x8D\x8F\x90\x9D"),
              1);
    EXPECT_EQ(host.controlSecurity("ADM", "?BOT\xD3N", "Polit:Definici\xF3n", "TEZRA", 0), "1 ");
    EXPECT_EQ(on(database_->uri(), {"list"}).out, listed());

    // A file with an error changes nothing on the server either.
    testing::writeFile(file, "koblib-store 1\nuser \"nadie\" \"NOPE\"\n");
    const auto refused = on(database_->uri(), {"import", file});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("line 2"));
    EXPECT_EQ(host.verify("Polit:Definici\xF3n", "TEZRA", "o'brien; --%"), 1);
}

TEST_F(AdminPgTest, TwoWritersAtOnceLoseNothing) {
    const std::string uri = database_->uri();
    ASSERT_EQ(on(uri, {"create"}).status, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            for (int n = 0; n < 4; ++n) {
                const auto added = on(uri, {"add-user", "u" + std::to_string(w * 10 + n)});
                EXPECT_EQ(added.status, 0) << added.err;
            }
        });
    for (auto& writer : writers) writer.join();
    const std::string listing = on(uri, {"list"}).out;
    for (int w = 0; w < 2; ++w)
        for (int n = 0; n < 4; ++n)
            EXPECT_THAT(listing, HasSubstr("user \"u" + std::to_string(w * 10 + n) + "\" -\n"));
}

TEST_F(AdminPgTest, EachChangeOfTheToolIsTheHostsNextAnswer) {
    const std::string uri = database_->uri();
    ASSERT_EQ(on(uri, {"create"}).status, 0);
    Security host(testing::storeSettings(uri, 1000));
    // The host keeps answers: each change is its answer once it heard of it.
    const auto reader = database_->connect();
    ASSERT_TRUE(reader);
    auto heard = [&] { testing::waitUntilHeard(host, *reader, true); };
    const std::string user =
        "Pe\xF1"
        "a";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"add-group", "VEN", "Ventas"},
          {"add-user",
           "Pe\xC3\xB1"
           "a",
           "VEN"}}) {
        const auto result = on(uri, command);
        ASSERT_EQ(result.status, 0) << result.err;
    }
    heard();
    EXPECT_EQ(host.userGroup(user), "VEN ");
    EXPECT_EQ(host.verify("Polit:Definici\xF3n", "TEZRA", user), 0);
    const auto granted = on(uri, {"grant", "group:VEN", "TEZRA", "Polit:Definici\xC3\xB3n", "add"});
    ASSERT_EQ(granted.status, 0) << granted.err;
    EXPECT_THAT(granted.out, HasSubstr("granted group \"VEN\""));
    heard();
    EXPECT_EQ(host.verify("POLIT:DEFINICI\xD3N", "TEZRA", user), 1);
    ASSERT_EQ(on(uri, {"revoke", "group:VEN", "TEZRA", "Polit:Definici\xC3\xB3n"}).status, 0);
    heard();
    EXPECT_EQ(host.verify("Polit:Definici\xF3n", "TEZRA", user), 0);

    // A refusal says what it says on a file store, and changes nothing.
    const std::string before = on(uri, {"list"}).out;
    const auto onServer = on(uri, {"add-user", "luis", "NOPE"});
    const auto onFile = admin({"add-user", "luis", "NOPE"});
    EXPECT_EQ(onServer.status, 1);
    EXPECT_EQ(onServer.err, onFile.err);
    EXPECT_EQ(on(uri, {"list"}).out, before);
}

// koblib-admin in an office: the administrators' role makes every change
// the tool offers, a desk's role none, and the owner sets the roles up.
TEST(AdminPgOfficeTest, TheAdministratorsRoleMakesEveryChangeAndADesksRoleNone) {
    KOBLIB_NEED_SERVER();
    testing::TestOffice office;
    const std::string desk = office.newDesk(std::string("ana"));
    testsupport::TemporaryFolder folder;
    const std::string file = folder / "store.txt";
    const std::vector<std::vector<std::string>> commands = {
        {"add-group", "VEN", "Ventas"},
        {"add-user", "ana", "VEN"},
        {"add-user", "luis"},
        {"set-group", "luis", "VEN"},
        {"grant", "user:ana", "TEZRA", "*", "add"},
        {"grant", "group:VEN", "*", "Polit:Otro", "run"},
        {"revoke", "group:VEN", "*", "Polit:Otro"},
        {"security", "on", "TEZRA", "Tezra:TreeApp"},
        {"control", "VEN", "TEZRA", "Tezra:TreeApp", "?Borrar", "hidden"},
        {"add-company", "01", "Una"},
        {"allow-company", "user:ana", "01"},
        {"deny-company", "user:ana", "01"},
        {"remove-company", "01"},
        {"remove-user", "luis"},
        {"export", file},
        {"import", file},
        {"list"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        std::vector<std::string> asAdmin{"--store", office.adminUri()};
        asAdmin.insert(asAdmin.end(), command.begin(), command.end());
        const auto done = runAdmin(asAdmin);
        EXPECT_EQ(done.status, 0) << done.err;
        std::vector<std::string> asDesk{"--store", desk};
        asDesk.insert(asDesk.end(), command.begin(), command.end());
        const auto refused = runAdmin(asDesk);
        EXPECT_EQ(refused.status, 1) << refused.out;
    }
    const auto refused = runAdmin({"--store", desk, "add-user", "eva"});
    EXPECT_THAT(refused.err,
                HasSubstr("security is changed connected with a role of the "
                          "administrators' group \"" +
                          office.database() + "_koblib_admins\"; nothing was changed"));
    const auto listing = runAdmin({"--store", office.adminUri(), "list"}).out;
    EXPECT_THAT(listing, HasSubstr("user \"ana\" \"VEN\""));
    EXPECT_THAT(listing, Not(HasSubstr("eva")));

    // The roles are the owner's to set up and map; a desk's role never
    // becomes an administrator.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"server-setup"},
                                                    {"map-role", office.admin(), "luis"},
                                                    {"unmap-role", office.admin()}}) {
        SCOPED_TRACE(command.front());
        std::vector<std::string> asOwner{"--store", office.ownerUri()};
        asOwner.insert(asOwner.end(), command.begin(), command.end());
        const auto done = runAdmin(asOwner);
        EXPECT_EQ(done.status, 0) << done.err;
    }
    const auto deskUp = runAdmin({"--store", office.ownerUri(), "admin-role", office.desk(1)});
    EXPECT_EQ(deskUp.status, 1);
    EXPECT_THAT(deskUp.err, HasSubstr("is a desk's"));
    const std::string fileStore = folder / "koblib.sqlite";
    ASSERT_EQ(runAdmin({"--store", fileStore, "create"}).status, 0);
    const auto onFile = runAdmin({"--store", fileStore, "server-setup"});
    EXPECT_EQ(onFile.status, 1);
    EXPECT_THAT(onFile.err, HasSubstr("works on a store on a PostgreSQL server"));
}

}  // namespace
}  // namespace koblib
