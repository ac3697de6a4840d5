/*
 * Runs real children and checks their status, output, deadline, environment and file size limit.
 * Cases that need only a script and its expected results share one parameterised test; the others
 * act while the child runs or need something of their own. Programs are given by full path, since
 * execve does not search PATH.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryFolder.h"
#include "testsupport/TimedWait.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;

struct ScriptCase {
    const char* name;
    const char* script;
    int exit;
    std::string out;
    std::string err;
};

class ChildScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ChildScript, GivesBackItsStatusAndBothOutputs) {
    const auto& c = GetParam();
    const ChildOutcome o = ChildProcess::run({"/bin/sh", "-c", c.script});
    EXPECT_FALSE(o.timedOut);
    EXPECT_EQ(o.exit, c.exit);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChildScript,
    ::testing::Values(ScriptCase{"Success", "echo said; echo worried >&2", 0, "said\n",
                                 "worried\n"},
                      ScriptCase{"ExitStatus", "printf half; exit 3", 3, "half", ""},
                      ScriptCase{"Signal", "kill -TERM $$", 128 + SIGTERM, "", ""},
                      // More than a pipe holds, which would block a child whose
                      // parent reads only at the end.
                      ScriptCase{"MuchOutput", "head -c 300000 /dev/zero | tr '\\0' x; exit 0", 0,
                                 std::string(300000, 'x'), ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ChildProcess, AProgramThatCannotRunExitsWith127) {
    EXPECT_EQ(ChildProcess::run({"/nonexistent/program"}).exit, 127);
}

TEST(ChildProcess, AChildPastItsDeadlineIsKilledAndFailsTheTest) {
    const auto before = std::chrono::steady_clock::now();
    ChildOutcome o;
    // The macro catches the failure that finish() reports, which would otherwise fail this test,
    // and looks for this text within its message.
    EXPECT_NONFATAL_FAILURE(o = ChildProcess::run({"/bin/sleep", "30"}, {.timeout = 200ms}),
                            "/bin/sleep did not end within 200 ms");
    EXPECT_TRUE(o.timedOut);
    EXPECT_EQ(o.exit, 128 + SIGKILL);
    // Far less than the 30 s the program would sleep, yet roomy enough for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
}

TEST(ChildProcess, WhatARunningChildHasSaidCanBeReadBeforeItEnds) {
    TemporaryFolder folder;
    const std::string go = folder / "go";
    // The child says "ready" and then loops until the file `go` exists. That holds it at a known
    // point, so the first output can be read while it surely still runs.
    ChildProcess child(
        {"/bin/sh", "-c", "echo ready; while [ ! -e " + go + " ]; do sleep 0.01; done; echo done"});
    ASSERT_TRUE(pollFor(10s, "the child to say it is ready",
                        [&] { return child.outputSoFar() == "ready\n"; }));
    std::ofstream(go).put('x');
    EXPECT_EQ(child.finish().out, "ready\ndone\n");
}

TEST(ChildProcess, TheEnvironmentGivenIsTheWholeEnvironment) {
    const ChildOutcome o =
        ChildProcess::run({"/usr/bin/env"}, {.environment = std::vector<std::string>{"ONLY=this"}});
    EXPECT_EQ(o.out, "ONLY=this\n");
}

TEST(ChildProcess, AFileSizeLimitEndsAChildThatWritesPastIt) {
    TemporaryFolder folder;
    const std::string file = folder / "big";
    const ChildOutcome o = ChildProcess::run({"/bin/sh", "-c", "head -c 5000 /dev/zero > " + file},
                                             {.fileSizeLimit = 1000});
    // The limit passes on to the head that the shell runs: of 5000 bytes the first 1000 are
    // written, then the signal ends it. How the shell reports that is left open, so any status but
    // 0 will do.
    EXPECT_NE(o.exit, 0);
    EXPECT_EQ(std::filesystem::file_size(file), 1000u);
}

TEST(ChildProcess, AFunctionRunsInACopyOfThisProcess) {
    int changed = 0;
    ChildProcess child(
        [&] {
            // Captured by reference, yet this writes to the child's own copy of the memory; the
            // parent's variable stays 0.
            changed = 1;
            const char said[] = "from the copy";
            // sizeof counts the closing null, so 14 - 1 = 13 characters are written. 7 is unlike
            // the usual 0 and 1, which shows that the body's own result came through.
            return ::write(1, said, sizeof said - 1) == sizeof said - 1 ? 7 : 1;
        },
        "the copy");
    const ChildOutcome o = child.finish();
    EXPECT_EQ(o.exit, 7);
    EXPECT_EQ(o.out, "from the copy");
    EXPECT_EQ(changed, 0) << "the body ran in this process";
}

}  // namespace
}  // namespace testsupport
