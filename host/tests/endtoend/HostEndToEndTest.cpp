// The real tezra-host, started as a child process with the real libraries
// on Qt's offscreen platform, in a home of its own: its journal, its
// screenshot, its messages and its exit code.

#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HostHome.h"
#include "testsupport/JournalReader.h"

namespace {

using hosttest::Outcome;
namespace fs = std::filesystem;

// One journal line, found by its entry and pieces of its JSON text.
struct Line {
    std::string entry;
    // Plain pieces of text, each looked for on its own anywhere in the line, so their order does
    // not matter; an empty list asks for the entry alone.
    std::vector<std::string> has;
};

// Gives the text that missingInOrder answers with for a line it did not find: the entry, then its
// pieces, parted by spaces. As the entry's name comes first, the answer for a named entry is not
// empty and so differs from the "" that means all were found.
std::string show(const Line& line) {
    std::string s = line.entry;
    for (const auto& h : line.has) s += " " + h;
    return s;
}

// Adds to the test's home the ways to start a program in it and to search the journal it left. The
// parameterised fixtures further down derive from it, so a change here reaches them too.
class HostEndToEnd : public hosttest::HostHome {
  protected:
    // Waits for the host to end before it returns. The tests that use it therefore pass
    // --screenshot, after which the host leaves by itself, or arguments it is expected to refuse.
    Outcome runHost(const std::vector<std::string>& arguments, bool offscreen = true) const {
        return runProgram(TEZRA_HOST_PROGRAM, arguments, offscreen);
    }

    // Puts the program's path first, as argv[0], and the arguments after it. It takes the program
    // as a parameter so that a copy of the host or the store's admin tool can run in the same
    // home.
    Outcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                       bool offscreen = true) const {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return run(argv, std::nullopt, {}, offscreen);
    }

    std::vector<std::string> journalLines(const fs::path& journal) const {
        return testsupport::JournalReader(journal).lines();
    }

    // Each expected line is found after the one before it; answers the
    // first one missing, or an empty text.
    static std::string missingInOrder(const std::vector<std::string>& journal,
                                      const std::vector<Line>& expected) {
        // Moves forward through the journal and is shared by all the expected lines. With a
        // journal of A, B, A and B, A expected, B is found at 1, the search goes on from 2 and
        // finds the second A. Expecting A, B, B answers with the last B, since the end is reached.
        std::size_t at = 0;
        for (const Line& want : expected) {
            auto matches = [&](const std::string& line) {
                // The closing quote is part of the text searched for, so an entry named START is
                // not found in a line whose entry merely begins with those letters.
                if (line.find("\"entry\":\"" + want.entry + "\"") == std::string::npos)
                    return false;
                for (const auto& h : want.has)
                    if (line.find(h) == std::string::npos) return false;
                return true;
            };
            while (at < journal.size() && !matches(journal[at])) ++at;
            if (at == journal.size()) return show(want);
            // Steps past the line just matched, so that one journal line cannot stand for two
            // expected ones.
            ++at;
        }
        return {};
    }
};

// Joins the lines again, one to a row, for the messages of failed checks and for searches where it
// does not matter which line holds the text.
std::string journalText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

TEST_F(HostEndToEnd, OpensTheMenuJournalsTheChainsAndSavesWhatIsOnScreen) {
    const fs::path journal = path("journal.jsonl");
    const fs::path picture = path("menu.png");
    // Both outputs come from a single run, so the journal below describes the same start that drew
    // the picture.
    const Outcome o = runHost({"--journal", journal.string(), "--screenshot", picture.string()});
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find(picture.string()), std::string::npos) << o.out;

    const auto lines = journalLines(journal);
    // Other lines may stand between these; only the order counts. The KILL entries are expected in
    // the same order as the INIT entries, TEZRA first and XOTAB last, not reversed, and all of
    // them after the menu's check and notification.
    EXPECT_EQ(missingInOrder(lines,
                             {
                                 {"TEZRA_INIT", {"\"errors\":true", "\"ini\":true"}},
                                 {"KVOR_INIT", {"\"errors\":true"}},
                                 {"ZAFIRON_INIT", {}},
                                 {"QUVO_INIT", {}},
                                 {"ZUR_INIT", {}},
                                 {"XOTAB_INIT", {}},
                                 {"START", {"\"entryPoint\":\"TEZRA_TREEAPP\""}},
                                 {"O_VERIFI", {"\"procedure\":\"Tezra:TreeApp\"", "\"answer\":1"}},
                                 {"NOTIFY", {"\"to\":1", "\"code\":1"}},
                                 {"TEZRA_KILL", {}},
                                 {"KVOR_KILL", {}},
                                 {"ZAFIRON_KILL", {}},
                                 {"QUVO_KILL", {}},
                                 {"ZUR_KILL", {}},
                                 {"XOTAB_KILL", {}},
                             }),
              "")
        << journalText(lines);
    // The per-user default store of the test's own home, made on first use.
    EXPECT_TRUE(fs::exists(home_.data() / "tezra" / "koblib.sqlite"));

    const QImage image(QString::fromStdString(picture.string()));
    // A null image means that the file is missing or cannot be decoded. The test stops here, as
    // the pixel counts would say nothing more.
    ASSERT_FALSE(image.isNull());
    // The tree's white background and the window's own colour (0xE3DEC8 is
    // blue, green, red).
    const QRgb white = qRgb(0xFF, 0xFF, 0xFF);
    const QRgb window = qRgb(0xC8, 0xDE, 0xE3);
    int whites = 0, windows = 0;
    // This format holds each pixel in 32 bits, which is what lets a scan line be read as an array
    // of QRgb below, whatever format the picture file was loaded in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // Each comparison adds 0 or 1. The mask drops the top byte, which carries no colour
            // here, so that only red, green and blue are compared.
            whites += (row[x] & 0xFFFFFF) == (white & 0xFFFFFF);
            windows += (row[x] & 0xFFFFFF) == (window & 0xFFFFFF);
        }
    }
    // Lower bounds rather than exact counts, so small changes of layout or font do not matter.
    // Both colours are needed: a picture that is white all over passes this check and fails the
    // next with a count of 0.
    EXPECT_GT(whites, 10'000);
    EXPECT_GT(windows, 10'000);
}

// A link planted at the picture's name is replaced by the picture, and what
// it points to stays as it was; a name the picture cannot take is said.
TEST_F(HostEndToEnd, AScreenshotNeverWritesThroughALinkAndSaysWhyItCannotBeSaved) {
    const fs::path picture = path("menu.png");
    const fs::path victim = path("victim.txt");
    // The stream is a temporary, closed at the end of this statement, so the text is on file
    // before the host starts.
    std::ofstream(victim) << "someone else's";
    fs::create_symlink(victim, picture);
    const Outcome saved = runHost({"--screenshot", picture.string()});
    ASSERT_EQ(saved.exit, 0) << saved.err;
    // symlink_status looks at the name itself and does not follow it. A plain
    // is_regular_file(picture) would also be true for a link that still led to the victim, and so
    // would prove nothing.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(picture)));
    EXPECT_FALSE(QImage(QString::fromStdString(picture.string())).isNull());
    std::ifstream kept(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");

    // The picture of the first run has to go before a folder can be made under the same name. The
    // folder then stands for a target that cannot be replaced.
    fs::remove(picture);
    fs::create_directory(picture);
    const Outcome refused = runHost({"--screenshot", picture.string()});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_NE(refused.err.find("tezra-host: cannot save the screenshot to " + picture.string() +
                               ": cannot replace " + picture.string() + ": it is a folder"),
              std::string::npos)
        << refused.err;
}

// The raw JSON value of a field of a journal line; empty when it has none.
std::string field(const std::string& line, const std::string& name) {
    // The quotes and the colon belong to the key, so "user" is not found inside "suiteUser". The
    // first match in the line is the one used.
    const std::string key = "\"" + name + "\":";
    const auto at = line.find(key);
    if (at == std::string::npos) return {};
    const auto from = at + key.size();
    const auto to =
        line[from] == '"' ? line.find('"', from + 1) + 1 : line.find_first_of(",}", from);
    // A text keeps its quotes, so callers compare with quotes too. In {"pid":42,"user":"ana"} the
    // value of user starts at 17 and its closing quote is at 21, so to is 22 and five characters
    // come back. The value of pid runs from 7 to the comma at 9, giving 42. A text is expected to
    // hold no escaped quote, as the next quote ends it.
    return line.substr(from, to - from);
}

// Two hosts of two suite users at once, writing one journal: every line says
// which run, process and user it is of, and each run journals its menu's end
// with what the menu left, after the menu's start and before the suite's end.
TEST_F(HostEndToEnd, TwoHostsWritingOneJournalAreToldApartAndEachJournalsItsMenusEnd) {
    const std::string store = path("store.sqlite").string();
    fillStore(store);
    // The second user needs a grant of her own to run the menu; without an answer of 1 to her
    // check, the search for her lines below would fail.
    admin(store, {"add-user", "bea"});
    admin(store, {"grant", "user:bea", "TEZRA", "Tezra:TreeApp", "run"});
    const fs::path journal = path("journal.jsonl");
    // Starts a host and returns without waiting for it. The two share the store and the journal
    // but have a picture each, named after the user.
    auto host = [&](const char* user) {
        return start({TEZRA_HOST_PROGRAM, "--store", store, "--user", user, "--journal",
                      journal.string(), "--screenshot", path(user).string() + ".png"});
    };
    const auto ana = host("ana");
    const auto bea = host("bea");
    // Ties each process to its user before any line is read. The names carry their quotes because
    // field() returns raw JSON.
    const std::map<std::string, std::string> userOf = {{std::to_string(ana->pid()), "\"ana\""},
                                                       {std::to_string(bea->pid()), "\"bea\""}};
    // Both hosts were started before either is waited for, which is what lets their lines mix in
    // the journal.
    const Outcome anaDone = ana->finish(), beaDone = bea->finish();
    ASSERT_EQ(anaDone.exit, 0) << anaDone.err;
    ASSERT_EQ(beaDone.exit, 0) << beaDone.err;

    const auto lines = journalLines(journal);
    std::map<std::string, std::set<std::string>> sessionsOf;
    std::map<std::string, std::vector<std::string>> linesOf;
    for (const auto& line : lines) {
        const std::string pid = field(line, "pid");
        // A line from an unknown process, or one without a pid, ends the test here, so the calls
        // of userOf.at(pid) that follow find their key.
        ASSERT_EQ(userOf.count(pid), 1u) << line;
        EXPECT_EQ(field(line, "suiteUser"), userOf.at(pid)) << line;
        EXPECT_NE(field(line, "machine"), "\"\"") << line;
        EXPECT_NE(field(line, "osUser"), "\"\"") << line;
        // 32 characters and the two quotes that field() leaves on.
        EXPECT_EQ(field(line, "session").size(), 34u) << line;
        sessionsOf[pid].insert(field(line, "session"));
        linesOf[pid].push_back(line);
    }
    // Two processes must have written, each under one session, and the two sessions must differ.
    // The size is asserted first because the lines below take the first and the last element of
    // the map.
    ASSERT_EQ(sessionsOf.size(), 2u) << journalText(lines);
    EXPECT_EQ(sessionsOf.begin()->second.size(), 1u);
    EXPECT_EQ(sessionsOf.rbegin()->second.size(), 1u);
    EXPECT_NE(*sessionsOf.begin()->second.begin(), *sessionsOf.rbegin()->second.begin());
    // Each process's lines are searched on their own. In the shared journal, one host's line could
    // otherwise stand in for a line the other failed to write.
    for (const auto& [pid, own] : linesOf)
        EXPECT_EQ(missingInOrder(
                      own, {{"START", {"\"entryPoint\":\"TEZRA_TREEAPP\""}},
                            {"O_VERIFI", {"\"answer\":1", "\"user\":" + userOf.at(pid)}},
                            {"TEZRA_TREEAPP", {"\"response\":2", "\"proceso\":\"Tezra:TreeApp\""}},
                            {"TEZRA_KILL", {}}}),
                  "")
            << journalText(own);
}

TEST_F(HostEndToEnd, SettingsFileAndFlagsReachTheSuiteInItsCharacterSet) {
    const fs::path config = path("host.ini");
    // The file and the flag name different users, so the run shows which wins: the application
    // comes from the file and the user from --user. The wrong line is the fourth, counting [host]
    // as the first, and is reported by that number.
    std::ofstream(config) << "[host]\napplication=DEMO\nuser=ana\nthis line is wrong\n";
    const fs::path journal = path("journal.jsonl");
    const Outcome o = runHost({"--config", config.string(), "--user", "mu\xC3\xB1oz", "--journal",
                               journal.string(), "--screenshot", path("menu.png").string()});
    // A line that cannot be read in the settings is skipped with a message and does not stop the
    // start. The bytes C3 B1 are ñ in UTF-8, and the journal is expected to give the name back in
    // the same bytes.
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.err.find("skipped line 4: this line is wrong"), std::string::npos) << o.err;
    const auto lines = journalLines(journal);
    EXPECT_EQ(missingInOrder(lines, {{"O_VERIFI",
                                      {"\"procedure\":\"Tezra:TreeApp\"",
                                       "\"application\":\"DEMO\"", "\"user\":\"mu\xC3\xB1oz\""}}}),
              "")
        << journalText(lines);
}

// A user the suite cannot hold as it was given is refused before anything
// asks the store, wherever the name came from; one that fits is used whole.
TEST_F(HostEndToEnd, AUserNameIsNeverCutOrRewritten) {
    const fs::path config = path("host.ini");
    // The lengths 255 and 256 stand on either side of the limit. The two names with odd characters
    // fail differently: the first is valid UTF-8 but has a letter outside Windows-1252, while FF
    // is no valid UTF-8 byte and is expected in the message written out as \xFF.
    const struct {
        std::string name;
        bool inTheFile;
        std::string says;  // empty: the menu opens for exactly that user
    } cases[] = {
        {std::string(10'000, 'u'), false, "from --user is 10000 characters long"},
        {"\xCE\xA9mega", false,
         "the user \"\xCE\xA9mega\" from --user has characters that Windows-1252 cannot hold"},
        {"\xFFmega", true, "the user \"\\xFFmega\" from user in " + config.string()},
        {std::string(256, 'u'), true, "is 256 characters long; the suite holds 255 at most"},
        {std::string(255, 'u'), false, ""},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters so that the name of 10,000 does not flood the message of a failed
        // check.
        SCOPED_TRACE(c.name.substr(0, 20) + (c.inTheFile ? " in the file" : " by the flag"));
        // Written afresh for each case, so no user is left over from the one before; a case by the
        // flag gets a file with the section alone. Binary mode keeps the bytes as they are.
        std::ofstream(config, std::ios::trunc | std::ios::binary)
            << "[host]\n"
            << (c.inTheFile ? "user=" + c.name + "\n" : "");
        const fs::path journal = path("journal.jsonl");
        // Starts each case without a journal, so that what is found below was written by this run
        // and an O_VERIFI of an earlier case cannot be mistaken for one of this.
        fs::remove(journal);
        std::vector<std::string> arguments{"--config",     config.string(),
                                           "--journal",    journal.string(),
                                           "--screenshot", path("menu.png").string()};
        if (!c.inTheFile) arguments.insert(arguments.end(), {"--user", c.name});
        const Outcome o = runHost(arguments);
        const std::string lines = journalText(journalLines(journal));
        if (c.says.empty()) {
            EXPECT_EQ(o.exit, 0) << o.err;
            // The quotes on both sides make this an exact match: a name cut to 254 letters would
            // not be found.
            EXPECT_NE(lines.find("\"user\":\"" + c.name + "\""), std::string::npos) << lines;
            continue;
        }
        EXPECT_EQ(o.exit, 1);
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // O_VERIFI is the entry of the menu's check against the store, so its absence shows that
        // the refusal came first.
        EXPECT_EQ(lines.find("O_VERIFI"), std::string::npos) << lines;
    }
}

// A server store's password given on the command line or in KOBLIB_STORE
// is gone from what others may read of the running host, /proc/PID/cmdline
// and /proc/PID/environ, while KOBLIB still logs in with it.
TEST_F(HostEndToEnd, AStorePasswordLeavesTheProcessListAndTheEnvironment) {
    const char* server = std::getenv("KOBLIB_TEST_PG_URI");
    // Without a server to log in to, the test is skipped rather than failed.
    if (!server || !*server) GTEST_SKIP() << "needs suite/koblib/tests/pg/start-server.sh";
    // The role desk must give its password; the database holds no store.
    const std::string where = std::string(server).substr(std::string(server).find('@') + 1);
    const std::string password = "desk-secret";
    // Keeps what follows the @ of the given address, that is the server and the database, and puts
    // another role and its password before it.
    const std::string uri = "postgresql://desk:" + password + "@" + where;
    // Three ways to hand over the same address. The two spellings of the flag are separate cases
    // because the password sits in an argument of its own in one and behind "--store=" in the
    // other.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    } cases[] = {
        {"--store URI", {"--store", uri}, {}},
        {"--store=URI", {"--store=" + uri}, {}},
        {"KOBLIB_STORE", {}, {"KOBLIB_STORE=" + uri}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path journal = path("journal.jsonl");
        fs::remove(journal);
        std::vector<std::string> argv{TEZRA_HOST_PROGRAM, "--journal", journal.string()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Started and not waited for, since /proc must be read while the host runs. No screenshot
        // is asked for, so the host stays up until it gets the signal below.
        auto host = start(argv, std::nullopt, c.environment);
        ASSERT_TRUE(host->started());
        // The menu asks the store once it is up: KOBLIB has tried it then.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Looks again every 20 milliseconds until the check is in the journal or the deadline
        // passes. A timeout is not reported here; the assertion on O_VERIFI after the host has
        // ended does that, together with the host's messages.
        while (testsupport::JournalReader(journal).linesOf("O_VERIFI").empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string proc = "/proc/" + std::to_string(host->pid());
        // Both files are read before the signal, because they can no longer be read usefully once
        // the process has ended. On Linux, environ shows the memory the process was started with,
        // so dropping the variable with unsetenv alone would leave the password readable there.
        const std::string cmdline = hosttest::readAll(proc + "/cmdline");
        const std::string environ = hosttest::readAll(proc + "/environ");
        ::kill(host->pid(), SIGTERM);
        const Outcome o = host->finish();
        const std::string lines = journalText(journalLines(journal));
        // Comes before the checks that the password is absent, as a host that never got as far as
        // the store would pass those without proving anything.
        ASSERT_NE(lines.find("\"entry\":\"O_VERIFI\""), std::string::npos)
            << "the menu never asked the store\n"
            << o.err;
        // Shows that the command line was really read, since an empty text would hold no password
        // either. With the address in an argument, the star must stand where the password began;
        // with KOBLIB_STORE no argument holds it, so the program's name is looked for instead.
        EXPECT_NE(cmdline.find(c.arguments.empty() ? "tezra-host" : "postgresql://desk:*"),
                  std::string::npos)
            << cmdline;
        EXPECT_EQ(cmdline.find(password), std::string::npos) << cmdline;
        EXPECT_EQ(environ.find(password), std::string::npos) << environ;
        EXPECT_NE(o.err.find("keep it in a password file (PGPASSFILE"), std::string::npos) << o.err;
        // Logged in: the store is refused for what the database holds, not
        // for the password, and the password shows in no message.
        EXPECT_NE(lines.find("postgresql://desk@" + where), std::string::npos) << lines;
        EXPECT_EQ(lines.find("password authentication failed"), std::string::npos) << lines;
        // Searches the journal and both output streams at once, since the address is repeated in
        // messages and must come without its password in each.
        EXPECT_EQ((lines + o.err + o.out).find(password), std::string::npos);
    }
}

TEST_F(HostEndToEnd, StoreThatCannotBeUsedRefusesTheMenuAndStillShutsDownCleanly) {
    const fs::path journal = path("journal.jsonl");
    const fs::path picture = path("menu.png");
    // Nothing creates missing.sqlite, so the store named here does not exist when the host looks
    // for it.
    const Outcome o = runHost({"--store", path("missing.sqlite").string(), "--journal",
                               journal.string(), "--screenshot", picture.string()});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("the menu did not open"), std::string::npos) << o.err;
    // A screenshot was asked for, but there is no menu to show, so no file may be left that looks
    // like a successful run.
    EXPECT_FALSE(fs::exists(picture));
    const auto lines = journalLines(journal);
    // The check is answered with 0, and the suite is still shut down afterwards, from the first
    // KILL entry to the last.
    EXPECT_EQ(missingInOrder(lines, {{"TEZRA_INIT", {}},
                                     {"O_VERIFI", {"\"answer\":0", "\"failClosed\":true"}},
                                     {"TEZRA_KILL", {}},
                                     {"XOTAB_KILL", {}}}),
              "")
        << journalText(lines);
}

TEST_F(HostEndToEnd, MissingImagesAreWarnedOfAndTheMenuStillOpens) {
    // A copy of the program elsewhere finds no images beside it.
    fs::create_directory(path("bin"));
    const fs::path copy = path("bin") / "tezra-host";
    fs::copy_file(TEZRA_HOST_PROGRAM, copy);
    const fs::path library =
        fs::path(TEZRA_HOST_PROGRAM).parent_path() / ".." / "lib" / "tezra" / "libtezra.so";
    const fs::path picture = path("menu.png");
    // Uses runProgram because runHost would start the program in its usual place. The library is
    // named outright, as the copy has none at the usual path relative to itself; this way the
    // images are what is missing.
    const Outcome o = runProgram(copy.string(),
                                 {"--library", library.string(), "--screenshot", picture.string()});
    EXPECT_EQ(o.exit, 0) << o.err;
    // The quote after the name shows that it ends the quoted path in the message.
    EXPECT_NE(o.err.find("expandir.ico\" is missing"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::exists(picture));
}

struct GroupCase {
    // Becomes the last part of the test's name, where GoogleTest wants letters and digits and no
    // two alike.
    const char* name;
    std::vector<std::string> flags;
    const char* group;  // what control security is asked with
};

// The home and the helpers come from HostEndToEnd and the case from WithParamInterface, so that
// TEST_P can use both.
class HostGroup : public HostEndToEnd, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(HostGroup, ControlSecurityIsAskedForTheUsersGroup) {
    // A store where "ana" is in group 0007 and the menu has procedure
    // security, so that control security is read per group.
    const std::string store = path("store.sqlite").string();
    // The order matters: the store is created first, and the group is added before the user who is
    // put in it. The first command spells out its type so that the type of the whole list can be
    // deduced.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"create"},
          {"add-group", "0007", "Pruebas"},
          {"add-user", "ana", "0007"},
          {"grant", "everyone", "*", "*", "add,change,delete"},
          {"security", "on", "TEZRA", "Tezra:TreeApp"}}) {
        std::vector<std::string> arguments{"--store", store};
        arguments.insert(arguments.end(), command.begin(), command.end());
        // Stops at the first command that fails and names it by its first word, so that a store
        // only partly filled is not taken for a fault of the host.
        ASSERT_EQ(runProgram(KOBLIB_ADMIN_PROGRAM, arguments).exit, 0) << command[0];
    }
    const fs::path journal = path("journal.jsonl");
    std::vector<std::string> arguments{"--store",      store,
                                       "--user",       "ana",
                                       "--journal",    journal.string(),
                                       "--screenshot", path("menu.png").string()};
    // The case's flags are added to the same command line. In FlagOverStore the user is still in
    // 0007 and the commands above add no group 0009, so 0009 in the journal can only come from the
    // flag.
    arguments.insert(arguments.end(), GetParam().flags.begin(), GetParam().flags.end());
    const Outcome o = runHost(arguments);
    ASSERT_EQ(o.exit, 0) << o.err;
    const auto lines = journalLines(journal);
    EXPECT_EQ(missingInOrder(
                  lines, {{"TEZRA_INIT", {}},
                          {"LEERSCC", {std::string("\"group\":\"") + GetParam().group + "\""}}}),
              "")
        << journalText(lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostGroup,
                         ::testing::Values(GroupCase{"FromTheStore", {}, "0007"},
                                           GroupCase{"FlagOverStore", {"--group", "0009"}, "0009"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A start that must fail, with the exit code and a piece of the message expected on the error
// stream. In the cases below, the code is 2 for a wrong option, a missing display or a missing
// settings file, and 1 for a journal or library that fails.
struct BadStart {
    const char* name;
    std::vector<std::string> arguments;
    // False leaves out the offscreen platform, which is how the case without a display is made.
    bool offscreen;
    int exit;
    const char* says;
};

class HostBadStart : public HostEndToEnd, public ::testing::WithParamInterface<BadStart> {};

TEST_P(HostBadStart, SaysWhatIsWrongAndHowToLeave) {
    const BadStart& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    // The cases are built when the tests are registered, before any test has a home, so they carry
    // the word PICTURE and the real path is put in here, on a copy of the arguments.
    for (auto& a : arguments)
        if (a == "PICTURE") a = path("menu.png").string();
    const Outcome o = runHost(arguments, c.offscreen);
    EXPECT_EQ(o.exit, c.exit) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
}

// The two journal cases fail at different moments. A path in a folder that does not exist cannot
// be opened at all, while /dev/full opens on Linux and then refuses each write for lack of space,
// so the host finds out only while it runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostBadStart,
    ::testing::Values(BadStart{"UnknownFlag", {"--bogus"}, true, 2, "unknown option --bogus"},
                      BadStart{"NoDisplay", {}, false, 2, "QT_QPA_PLATFORM=offscreen"},
                      BadStart{"MissingSettingsFile",
                               {"--config", "/nonexistent/host.ini"},
                               true,
                               2,
                               "the settings file /nonexistent/host.ini does not exist"},
                      BadStart{
                          "JournalCannotBeOpened",
                          {"--journal", "/nonexistent/journal.jsonl", "--screenshot", "PICTURE"},
                          true,
                          1,
                          "cannot open the journal /nonexistent/journal.jsonl"},
                      BadStart{"JournalFailsWhileRunning",
                               {"--journal", "/dev/full", "--screenshot", "PICTURE"},
                               true,
                               1,
                               "the journal /dev/full can no longer be written; shutting down"},
                      BadStart{"MissingLibrary",
                               {"--library", "/nonexistent/libtezra.so", "--screenshot", "PICTURE"},
                               true,
                               1,
                               "cannot load /nonexistent/libtezra.so"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
