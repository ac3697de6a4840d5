// A journal that can no longer be written while the host works: the host,
// in a child process whose files may not grow past a limit, is worked by a
// MenuWorker until the journal reaches the limit in the middle of a line.
// It must say why, stop cleanly with status 1, leave only whole lines, and
// have given the same security answers as a run whose journal works.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "HostHome.h"

namespace hosttest {
namespace {

// Room before the host's first line, so that the limit, put just past it,
// is far beyond every other file the host writes (the store, caches).
constexpr rlim_t kHead = 64u << 20;

struct Cut {
    const char* name;
    // The line cut in half: the `nth` (from 1) whose text holds `holds`.
    const char* holds;
    int nth;
    bool menuShown;   // the menu was on screen, expanded, before the cut
    bool statusSaid;  // the frame was still there to say it
};

// The case's name in test listings, instead of its bytes.
void PrintTo(const Cut& cut, std::ostream* out) {
    *out << cut.name;
}

class HostJournal : public HostHome {
  protected:
    // A journal of kHead bytes of nothing (a hole, not on disk) and a
    // newline; the host appends after it.
    void makeJournal() const {
        { std::ofstream(journal_, std::ios::trunc); }
        fs::resize_file(journal_, kHead - 1);
        std::ofstream(journal_, std::ios::app) << '\n';
    }
    std::string hostPart() const {
        std::ifstream in(journal_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(kHead));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Outcome runHost(std::optional<rlim_t> limit) const {
        makeJournal();
        return run({selfProgram(), "--driven-host", "--store", store_, "--user", "ana", "--journal",
                    journal_.string()},
                   limit);
    }

    std::string store_ = path("store.sqlite").string();
    fs::path journal_ = path("journal.jsonl");
};

class JournalFailure : public HostJournal, public ::testing::WithParamInterface<Cut> {};

// What the frame's status bar says when the journal fails, and keeps saying
// while the host shuts down.
constexpr const char* kJournalStatus = "No se puede escribir el registro; cerrando";

std::string lastStatus(const std::string& out) {
    std::string last;
    for (const auto& line : linesOf(out))
        if (line.rfind("status: ", 0) == 0) last = line.substr(8);
    return last;
}

// The security calls' lines without their time and thread.
std::vector<std::string> securityAnswers(const std::vector<std::string>& lines) {
    std::vector<std::string> answers;
    for (const auto& line : lines) {
        const auto entry = line.find("\"entry\":");
        if (entry == std::string::npos) continue;
        const std::string rest = line.substr(entry);
        for (const char* call : {"O_VERIFI", "LEERSPR", "LEERSCC", "KOBLIB_UserGroup"})
            if (rest.rfind(std::string("\"entry\":\"") + call + "\"", 0) == 0)
                answers.push_back(rest);
    }
    return answers;
}

// A line without what differs from run to run (its time, process and
// session), to compare one run's journal with another's.
std::string comparable(std::string line) {
    for (const char* key : {"\"time\":", "\"pid\":", "\"session\":"}) {
        const auto at = line.find(key);
        // None of these values holds a comma.
        if (const auto end = line.find(',', at);
            at != std::string::npos && end != std::string::npos)
            line.erase(at, end + 1 - at);
    }
    return line;
}

bool sameLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return comparable(x) == comparable(y); });
}

TEST_P(JournalFailure, TheHostSaysWhyAndStopsWithWholeLinesAndTheSameAnswers) {
    const Cut& cut = GetParam();
    fillStore(store_);

    // The worker is paced by a timer, so a loaded machine can give one more
    // or one fewer line before the cut (a search's box that comes in time,
    // or not). The limit is taken from a run that works; a run whose lines
    // before the cut are not that run's did not test this cut, and both
    // runs are made again.
    constexpr int kAttempts = 5;
    std::vector<std::string> full;
    Outcome o;
    rlim_t limit = 0;
    for (int attempt = 1;; ++attempt) {
        // With a journal that works, the worker closes the frame when done.
        const Outcome reference = runHost(std::nullopt);
        ASSERT_EQ(reference.exit, 0) << reference.err;
        full = linesOf(hostPart());
        ASSERT_EQ(said(reference.out, "rows"), "14") << reference.out << reference.err;
        ASSERT_EQ(said(reference.out, "user button"), "hidden") << reference.out;

        // Where the cut line starts in the host's part, and its length.
        std::size_t at = 0, length = 0, before = 0;
        int seen = 0;
        for (const auto& line : full) {
            if (line.find(cut.holds) != std::string::npos && ++seen == cut.nth) {
                length = line.size() + 1;
                break;
            }
            at += line.size() + 1;
            ++before;
        }
        ASSERT_GT(length, 0u) << "no line " << cut.nth << " holding " << cut.holds;

        limit = kHead + at + length / 2;
        o = runHost(limit);
        const std::vector<std::string> head(full.begin(),
                                            full.begin() + static_cast<std::ptrdiff_t>(before));
        if (sameLines(linesOf(hostPart()), head)) break;
        ASSERT_LT(attempt, kAttempts)
            << "in " << kAttempts << " runs the lines before the cut were never the working run's";
    }
    EXPECT_EQ(o.exit, 1) << o.err;
    EXPECT_EQ(said(o.out, "exit"), "1") << o.out;
    EXPECT_NE(
        o.err.find("the journal " + journal_.string() + " can no longer be written; shutting down"),
        std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("did not end within"), std::string::npos) << o.err;
    if (cut.statusSaid) {
        EXPECT_EQ(lastStatus(o.out), kJournalStatus) << o.out;
    }

    // Only whole lines, none past the limit.
    const std::string written = hostPart();
    EXPECT_LE(kHead + written.size(), limit);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '\n');
    const std::vector<std::string> lines = linesOf(written);
    for (const auto& line : lines) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.front(), '{') << line;
        EXPECT_EQ(line.back(), '}') << line;
    }

    // Every answer journalled before the failure is the working run's.
    const auto answers = securityAnswers(lines);
    const auto expected = securityAnswers(full);
    ASSERT_LE(answers.size(), expected.size());
    EXPECT_TRUE(std::equal(answers.begin(), answers.end(), expected.begin()));
    if (cut.menuShown) {
        EXPECT_EQ(said(o.out, "rows"), "14") << o.out;
        EXPECT_EQ(said(o.out, "user button"), "hidden") << o.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalFailure,
    ::testing::Values(Cut{"WhileTheMenuOpens", "\"entry\":\"LEERSCC\"", 2, false, true},
                      Cut{"WhileTheMenuIsWorked", "\"entryPoint\":\"TPOL_CONFIG\"", 3, true, true},
                      // The person closed the frame; the suite's own shutdown fails.
                      Cut{"WhileTheHostShutsDown", "\"entry\":\"ZUR_KILL\"", 1, true, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

using JournalPipe = HostHome;

TEST_F(JournalPipe, AReaderThatGoesAwayWhileTheMenuIsWorkedStopsTheHostCleanly) {
    const std::string store = path("store.sqlite").string();
    fillStore(store);
    const fs::path journal = path("journal.fifo");
    ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0) << std::strerror(errno);
    // Read and write, so that the pipe is open before the host opens it and
    // has no reader at all once this end is closed.
    int reader = ::open(journal.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    const auto host = start({selfProgram(), "--driven-host", "--store", store, "--user", "ana",
                             "--journal", journal.string()});
    ASSERT_GE(host->ended(), 0);

    // Read until the menu is being worked, then go.
    std::string read;
    while (read.find("\"entryPoint\":\"TPOL_CONFIG\"") == std::string::npos) {
        pollfd ready[2] = {{reader, POLLIN, 0}, {host->ended(), POLLIN, 0}};
        ASSERT_GT(poll(ready, 2, kChildTimeoutMs), 0) << "nothing from the host";
        ASSERT_FALSE(ready[1].revents) << "the host ended early";
        char chunk[65536];
        const ssize_t n = ::read(reader, chunk, sizeof chunk);
        ASSERT_GT(n, 0);
        read.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(reader);

    const Outcome o = host->finish();
    EXPECT_EQ(o.exit, 1) << o.err;
    EXPECT_NE(
        o.err.find("the journal " + journal.string() + " can no longer be written; shutting down"),
        std::string::npos)
        << o.err;
    EXPECT_EQ(lastStatus(o.out), kJournalStatus) << o.out;
    for (const auto& line : linesOf(read.substr(0, read.rfind('\n') + 1))) {
        EXPECT_EQ(line.front(), '{') << line;
        EXPECT_EQ(line.back(), '}') << line;
    }
}

TEST_F(HostJournal, TheProgramItselfStopsCleanlyAtTheLimit) {
    // tezra-host as a person starts it, its journal full a few lines in.
    fillStore(store_);
    makeJournal();
    const rlim_t limit = kHead + 1500;
    const Outcome o = run({TEZRA_HOST_PROGRAM, "--store", store_, "--user", "ana", "--journal",
                           journal_.string(), "--screenshot", path("menu.png").string()},
                          limit);
    EXPECT_EQ(o.exit, 1) << o.err;
    EXPECT_NE(o.err.find("can no longer be written; shutting down"), std::string::npos) << o.err;
    const std::string written = hostPart();
    EXPECT_LE(kHead + written.size(), limit);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '\n');
}

TEST_F(JournalPipe, OneThatNobodyReadsIsRefusedAtTheStartWithoutWaiting) {
    const fs::path journal = path("journal.fifo");
    ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0) << std::strerror(errno);
    const Outcome o = run({TEZRA_HOST_PROGRAM, "--journal", journal.string(), "--screenshot",
                           path("menu.png").string()});
    EXPECT_EQ(o.exit, 1) << o.err;
    EXPECT_NE(o.err.find("cannot open the journal " + journal.string()), std::string::npos)
        << o.err;
}

}  // namespace
}  // namespace hosttest
