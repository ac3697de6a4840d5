#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Journal.h"
#include "runtime/Thread.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/JournalReader.h"
#include "testsupport/TemporaryFolder.h"

namespace {

class Journal : public ::testing::Test {
  protected:
    void TearDown() override {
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
    EXPECT_FALSE(in.good());
}

TEST_F(Journal, WritesOneJsonObjectPerLineInUtf8) {
    ASSERT_TRUE(rt::openJournal(path));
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
    EXPECT_EQ(l.rfind("{\"time\":\"", 0), 0u);
    EXPECT_NE(l.find("\"thread\":1,"), std::string::npos);
    EXPECT_NE(l.find("\"entry\":\"ZUR_GENAYUDA\""), std::string::npos);
    EXPECT_NE(l.find("\"title\":\"M\xC3\xB3"
                     "dulo de Politicas\""),
              std::string::npos);
    EXPECT_NE(l.find("\"quoted\":\"say \\\"hi\\\"\\n\""), std::string::npos);
    EXPECT_NE(l.find("\"stack\":25000"), std::string::npos);
    EXPECT_NE(l.find("\"shown\":false}"), std::string::npos);
}

TEST_F(Journal, ConcurrentWritersNeverInterleaveLines) {
    ASSERT_TRUE(rt::openJournal(path));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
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
    ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(10)));
    rt::closeJournal();
    const auto lines = testsupport::JournalReader(path).lines();
    ASSERT_EQ(lines.size(), 2u * kStarts);
    for (const rt::ThreadNumber n : started) {
        ASSERT_NE(n, 0);
        const std::string start = "\"started\":" + std::to_string(n) + "}";
        const std::string own = "\"thread\":" + std::to_string(n) + ",";
        const auto first = [&](const std::string& text) {
            return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(text) != std::string::npos;
            });
        };
        ASSERT_NE(first(own), lines.end()) << n;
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
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            int failures = 0;
            if (::setrlimit(RLIMIT_FSIZE, &limit) == 0 && rt::openJournal(path)) {
                rt::setJournalFailureHandler([&](const std::string&) { ++failures; });
                for (int line = 0; line < 100; ++line)
                    rt::journal("NOTIFY", {{"code", line}, {"text", std::string(37, 'x')}});
                rt::closeJournal();
            }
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
        EXPECT_NE(lines[i].find("\"code\":" + std::to_string(i) + ","), std::string::npos)
            << "line " << i;
    }
}

}  // namespace
