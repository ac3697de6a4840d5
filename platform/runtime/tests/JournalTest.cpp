/*
 * Checks the journal by what ends up in its file: tests open it at a path in a temporary folder,
 * write entries, close it and read the lines back. The open journal, its context and its failure
 * handler belong to the process, so the fixture closes and resets between tests. What would
 * disturb the test process itself, such as a file-size limit, another user id or a second writer,
 * runs in a child process that reports through its exit status. Failing writes are provoked with
 * /dev/full, which opens normally but refuses every write for lack of space.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Journal.h"
#include "runtime/Thread.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/JournalReader.h"
#include "testsupport/TemporaryFolder.h"

namespace {

constexpr uid_t kNobody = 65534;

// The raw JSON value of a field of a line, as written; empty when absent.
std::string field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const auto at = line.find(key);
    if (at == std::string::npos) return {};
    const auto from = at + key.size();
    // A number or boolean ends at the next comma or closing brace.
    if (line[from] != '"') return line.substr(from, line.find_first_of(",}", from) - from);
    // Steps over a backslash and the character after it together, so an escaped quote inside the
    // text does not end the value.
    auto to = from + 1;
    while (line[to] != '"') to += line[to] == '\\' ? 2 : 1;
    // Both quotes are kept: in {"user":"ana"} the value runs from 8 to 12, five characters.
    // Expected strings therefore carry quotes too, and an empty text differs from an absent field.
    return line.substr(from, to + 1 - from);
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Journal : public ::testing::Test {
  protected:
    void TearDown() override {
        // Handlers set by the tests capture locals of the test body by reference, so none may stay
        // installed for a later test.
        rt::closeJournal();
        rt::setJournalFailureHandler(nullptr);
    }
    testsupport::TemporaryFolder folder;
    std::string path = folder / "journal.jsonl";
};

TEST_F(Journal, IsOffUntilOpened) {
    rt::journal("O_VERIFI", {{"answer", 1}});
    EXPECT_FALSE(rt::journalOpen());
    std::ifstream in(path);
    // Writing while the journal is off must not even create the file.
    EXPECT_FALSE(in.good());
}

TEST_F(Journal, WritesOneJsonObjectPerLineInUtf8) {
    ASSERT_TRUE(rt::openJournal(path));
    // The title holds a single Latin-1 byte, F3, which must come out as the UTF-8 pair C3 B3. The
    // literal is split because the d that follows is a hex digit and would be read as part of the
    // escape.
    rt::journal("ZUR_GENAYUDA", {{"title",
                                  "M\xF3"
                                  "dulo de Politicas"},
                                 {"quoted", "say \"hi\"\n"},
                                 {"stack", 25000},
                                 {"shown", false}});
    rt::closeJournal();
    const auto lines = testsupport::JournalReader(path).lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& l = lines[0];
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(l.rfind("{\"time\":\"", 0), 0u);
    EXPECT_NE(l.find("\"thread\":1,"), std::string::npos);
    EXPECT_NE(l.find("\"entry\":\"ZUR_GENAYUDA\""), std::string::npos);
    EXPECT_NE(l.find("\"title\":\"M\xC3\xB3"
                     "dulo de Politicas\""),
              std::string::npos);
    EXPECT_NE(l.find("\"quoted\":\"say \\\"hi\\\"\\n\""), std::string::npos);
    EXPECT_NE(l.find("\"stack\":25000"), std::string::npos);
    // The closing brace in the pattern shows that the fields keep their order, with the last one
    // given ending the line.
    EXPECT_NE(l.find("\"shown\":false}"), std::string::npos);
}

TEST_F(Journal, TheFirstLineAfterOpeningNamesTheVersion) {
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(rt::openJournal(path));
        rt::journal("TEZRA_INIT");
        rt::journal("TEZRA_KILL");
        rt::closeJournal();
    }
    const auto lines = testsupport::JournalReader(path).lines();
    ASSERT_EQ(lines.size(), 4u);
    const std::string version = "\"" TEZRA_VERSION "\"";
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(field(lines[i], "version"), i % 2 == 0 ? version : "") << lines[i];
    // After the process id, before the entry.
    EXPECT_LT(lines[0].find("\"pid\":"), lines[0].find("\"version\":"));
    EXPECT_LT(lines[0].find("\"version\":"), lines[0].find("\"entry\":"));
}

TEST_F(Journal, ConcurrentWritersNeverInterleaveLines) {
    ASSERT_TRUE(rt::openJournal(path));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            // Four writers of 200 lines each make the 800 expected. A torn or mixed line would
            // show in the count or in the braces at its ends.
            for (int i = 0; i < 200; ++i)
                rt::journal("START", {{"writer", t}, {"text", std::string(300, 'x')}});
        });
    for (auto& w : writers) w.join();
    rt::closeJournal();
    const auto lines = testsupport::JournalReader(path).lines();
    ASSERT_EQ(lines.size(), 800u);
    for (const auto& l : lines) {
        ASSERT_EQ(l.front(), '{');
        ASSERT_EQ(l.back(), '}');
    }
}

TEST_F(Journal, AThreadsStartComesBeforeAnythingTheThreadJournals) {
    ASSERT_TRUE(rt::openJournal(path));
    // Many starts, so that a new thread racing its starter's line shows.
    constexpr int kStarts = 200;
    std::vector<rt::ThreadNumber> started;
    for (int i = 0; i < kStarts; ++i)
        started.push_back(rt::startThread([] { rt::journal("WORK"); }, 0, "WORKER"));
    // Every worker must be done before the journal closes, or its line would be missing from the
    // count.
    ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(10)));
    rt::closeJournal();
    const auto lines = testsupport::JournalReader(path).lines();
    // Each start leaves two lines: the starter's, naming the new thread, and the thread's own.
    ASSERT_EQ(lines.size(), 2u * kStarts);
    for (const rt::ThreadNumber n : started) {
        ASSERT_NE(n, 0);
        // The brace here and the comma below end the number, so thread 1 does not match the lines
        // of thread 12.
        const std::string start = "\"started\":" + std::to_string(n) + "}";
        const std::string own = "\"thread\":" + std::to_string(n) + ",";
        const auto first = [&](const std::string& text) {
            return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(text) != std::string::npos;
            });
        };
        ASSERT_NE(first(own), lines.end()) << n;
        // Positions in the file are compared. A start line that is missing gives end(), which is
        // not less than anything, so that fails as well.
        EXPECT_LT(first(start), first(own)) << "thread " << n;
    }
}

TEST_F(Journal, AFailedWriteIsReportedOnce) {
    ASSERT_TRUE(rt::openJournal("/dev/full"));
    std::atomic<int> reports{0};
    std::string reason;
    rt::setJournalFailureHandler([&](const std::string& r) {
        reports++;
        reason = r;
    });
    rt::journal("NOTIFY", {{"code", 1}});
    rt::journal("NOTIFY", {{"code", 2}});
    // Both writes fail, but only the first is reported.
    EXPECT_EQ(reports, 1);
    EXPECT_NE(reason.find("/dev/full"), std::string::npos);
}

// A journal that reaches a file-size limit in the middle of a line keeps
// only whole lines: the part that got in is taken back. In a child process,
// so that the limit stays there.
TEST_F(Journal, AWriteCutShortLeavesOnlyWholeLines) {
    constexpr rlim_t kLimit = 1000;
    testsupport::ChildProcess child(
        [&] {
            // By default this signal ends a process that writes past its limit. Ignored, it lets
            // the write come back short or with an error, which is the case under test.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            int failures = 0;
            if (::setrlimit(RLIMIT_FSIZE, &limit) == 0 && rt::openJournal(path)) {
                rt::setJournalFailureHandler([&](const std::string&) { ++failures; });
                // The texts alone come to 3700 bytes, so the limit of 1000 is sure to be hit on
                // the way.
                for (int line = 0; line < 100; ++line)
                    rt::journal("NOTIFY", {{"code", line}, {"text", std::string(37, 'x')}});
                rt::closeJournal();
            }
            // The count lives in the child's memory, so the exit status carries the verdict to the
            // parent.
            return failures == 1 ? 0 : 1;
        },
        "the journal's writer", {.timeout = std::chrono::seconds(30)});
    EXPECT_EQ(child.finish().exit, 0) << "the failure was not reported once";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty());
    EXPECT_LE(bytes.size(), kLimit);
    EXPECT_EQ(bytes.back(), '\n');
    const auto lines = testsupport::JournalReader(path).lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].back(), '}') << "line " << i;
        // Line i must hold code i, so what is kept is an unbroken run from the first entry. The
        // comma keeps 1 from matching 10.
        EXPECT_NE(lines[i].find("\"code\":" + std::to_string(i) + ","), std::string::npos)
            << "line " << i;
    }
}

TEST_F(Journal, TryJournalSaysWhetherTheLineGotIn) {
    EXPECT_EQ(rt::tryJournal("KOB045"), rt::JournalWrite::Off);
    ASSERT_TRUE(rt::openJournal(path));
    EXPECT_EQ(rt::tryJournal("KOB045", {{"secured", true}}), rt::JournalWrite::Written);
    // Opening another path replaces the open journal, so the first file keeps just the one line
    // written so far, as the last check confirms.
    ASSERT_TRUE(rt::openJournal("/dev/full"));
    int reports = 0;
    rt::setJournalFailureHandler([&](const std::string&) { ++reports; });
    EXPECT_EQ(rt::tryJournal("KOB045"), rt::JournalWrite::Failed);
    // Once failed, no later line is in either, and the failure is not said again.
    rt::journal("NOTIFY");
    EXPECT_EQ(rt::tryJournal("KOB045"), rt::JournalWrite::Failed);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(testsupport::JournalReader(path).entries(),
              std::vector<std::string>{R"("entry":"KOB045","secured":true)"});
}

// The suite's fixed-width texts come blank-padded; the journal keeps the
// text, not the padding, and leading blanks, which are text.
TEST_F(Journal, TextsLoseTheirTrailingBlanksOnly) {
    // Only blanks count as padding: the tab stays and is escaped, inner and leading blanks stay,
    // and a text of nothing but blanks becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"TEZRA       ", R"("TEZRA")"},
        {"    ", R"("")"},
        {"  Tpol:Config ", R"("  Tpol:Config")"},
        {"a  b", R"("a  b")"},
        {"tab\t", R"("tab\t")"},
        {"", R"("")"},
    };
    ASSERT_TRUE(rt::openJournal(path));
    // The context's texts are padded as well, to show that they are trimmed like an entry's own
    // fields.
    rt::setJournalContext({"f00d", "desk-1  ", "ana ", "ANA      "});
    for (const auto& [text, written] : cases) rt::journal("LEERSCC", {{"group", text}});
    // TearDown does not reset the context, so it is cleared here before other tests write.
    rt::setJournalContext({});
    rt::closeJournal();
    const auto lines = testsupport::JournalReader(path).lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t n = 0; n < lines.size(); ++n) {
        EXPECT_EQ(field(lines[n], "group"), cases[n].second) << lines[n];
        EXPECT_EQ(field(lines[n], "machine"), R"("desk-1")") << lines[n];
        EXPECT_EQ(field(lines[n], "osUser"), R"("ana")") << lines[n];
        EXPECT_EQ(field(lines[n], "suiteUser"), R"("ANA")") << lines[n];
    }
}

// Two programs appending to one journal file: each line says which process,
// which run, where and whose it is, and nothing else on it does.
TEST_F(Journal, LinesOfTwoProcessesInOneFileAreToldApartByTheirFields) {
    constexpr int kLines = 100;
    auto writer = [&](const char* suiteUser) {
        return [this, suiteUser] {
            if (!rt::openJournal(path)) return 1;
            rt::setJournalContext(rt::processJournalContext(suiteUser));
            for (int n = 0; n < kLines; ++n) rt::journal("O_VERIFI", {{"answer", n}});
            rt::closeJournal();
            return 0;
        };
    };
    // Both children are started before either is waited for, so that their writes can overlap in
    // the file.
    testsupport::ChildProcess ana(writer("ana"), "ana's writer");
    testsupport::ChildProcess bea(writer("bea"), "bea's writer");
    const std::map<std::string, std::string> userOf = {{std::to_string(ana.pid()), R"("ana")"},
                                                       {std::to_string(bea.pid()), R"("bea")"}};
    ASSERT_EQ(ana.finish().exit, 0);
    ASSERT_EQ(bea.finish().exit, 0);

    // One byte less than the buffer is offered, so a zero byte remains at the end even if the name
    // is cut short.
    char machine[256] = {};
    ASSERT_EQ(::gethostname(machine, sizeof machine - 1), 0);
    std::map<std::string, std::set<std::string>> sessionsOf;  // by pid
    std::map<std::string, int> linesOf;
    for (const auto& line : testsupport::JournalReader(path).lines()) {
        const std::string pid = field(line, "pid");
        ASSERT_EQ(userOf.count(pid), 1u) << line;
        EXPECT_EQ(field(line, "suiteUser"), userOf.at(pid)) << line;
        EXPECT_EQ(field(line, "machine"), "\"" + std::string(machine) + "\"") << line;
        EXPECT_EQ(field(line, "osUser"),
                  "\"" + std::string(::getpwuid(::geteuid())->pw_name) + "\"")
            << line;
        const std::string session = field(line, "session");
        // Two quotes, which field() keeps, and 32 hex digits. The quote is in the permitted set
        // below for the same reason.
        EXPECT_EQ(session.size(), 2u + 32u) << line;
        EXPECT_EQ(session.find_first_not_of("\"0123456789abcdef"), std::string::npos) << line;
        sessionsOf[pid].insert(session);
        ++linesOf[pid];
    }
    ASSERT_EQ(sessionsOf.size(), 2u);
    for (const auto& [pid, sessions] : sessionsOf) {
        EXPECT_EQ(sessions.size(), 1u) << "process " << pid << " changed its session";
        EXPECT_EQ(linesOf[pid], kLines) << pid;
    }
    // The map holds exactly two processes with one session each, so its first and last entries
    // belong to different ones.
    EXPECT_NE(*sessionsOf.begin()->second.begin(), *sessionsOf.rbegin()->second.begin());
}

// The journal as an unprivileged user writes it, in a folder that user may
// write (root would read any file whatever its mode).
class JournalAsNobody : public Journal {
  protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running at all.
        if (::geteuid() != 0) GTEST_SKIP() << "switching to nobody needs root";
        // The folder belongs to root, so it is opened to everyone; otherwise nobody could not
        // create a file in it.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    }
    // Runs `body` as nobody with umask 000; its exit status.
    int asNobody(const std::function<int()>& body) {
        testsupport::ChildProcess child(
            [&] {
                ::umask(0);
                // With the umask cleared, no permission bits are masked off, so the mode of a new
                // file is exactly what the journal asked for.
                return body();
            },
            "the journal's writer as nobody", {.asUser = kNobody});
        return child.finish().exit;
    }
};

TEST_F(JournalAsNobody, ANewFileIsItsOwnersAloneAndIsAppendedToOnEveryOpen) {
    auto writeOne = [&](int number) {
        return asNobody([&] {
            if (!rt::openJournal(path)) return 1;
            rt::journal("START", {{"started", number}});
            rt::closeJournal();
            return 0;
        });
    };
    ASSERT_EQ(writeOne(1), 0);
    struct stat made {};
    ASSERT_EQ(::stat(path.c_str(), &made), 0);
    // Since the umask removes nothing, 0600 must come from the journal itself. The mask also takes
    // in the set-id and sticky bits, which must be clear.
    EXPECT_EQ(made.st_mode & 07777, 0600u);
    EXPECT_EQ(made.st_uid, kNobody);
    ASSERT_EQ(writeOne(2), 0);
    // The second run is a new process that finds the file in place, and the first run's entry must
    // still be there.
    EXPECT_EQ(testsupport::JournalReader(path).entries(),
              (std::vector<std::string>{R"("entry":"START","started":1)",
                                        R"("entry":"START","started":2)"}));
}

// A link planted at the journal's path, to a file the writer may write or
// to one it would make, is refused: nothing is written through it.
TEST_F(JournalAsNobody, ALinkAtThePathIsNotFollowed) {
    const std::string theirs = folder / "theirs.txt";
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "to a file" : "to no file yet");
        // Each round starts afresh. Removing the journal's path deletes the link and not the file
        // it points to.
        std::remove(theirs.c_str());
        std::remove(path.c_str());
        if (targetExists) {
            std::ofstream(theirs) << "their own\n";
            // Handing the target to nobody means its permissions would allow the write, so a
            // refusal can come only from the link.
            ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(::symlink(theirs.c_str(), path.c_str()), 0);
        EXPECT_EQ(asNobody([&] {
                      // Opening must fail. The entry is then written anyway, to show that a
                      // refused journal stays off and nothing reaches the target.
                      if (rt::openJournal(path)) return 1;
                      rt::journal("O_VERIFI", {{"answer", 1}});
                      return 0;
                  }),
                  0)
            << "the journal was opened through the link";
        // An existing target must keep its contents, and a missing one must not have been created
        // through the link.
        if (targetExists)
            EXPECT_EQ(contentsOf(theirs), "their own\n");
        else
            EXPECT_FALSE(std::filesystem::exists(theirs));
    }
}

}  // namespace
