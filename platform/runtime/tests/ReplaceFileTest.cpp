/*
 * Checks that replaceFile puts a new text at a path with the requested mode, and that a failure
 * leaves the earlier contents and no stray file. Success is an empty string and failure a message,
 * so the tests compare the returned text directly. Most of them also list the folder afterwards,
 * since a leftover temporary file would show up there. The write failure is provoked in a child
 * process with a file size limit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <vector>

#include "runtime/ReplaceFile.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a link at the path would be reported itself and not followed; the mask keeps the
// permission bits and the set-id and sticky bits.
mode_t modeOf(const fs::path& file) {
    struct stat s {};
    EXPECT_EQ(::lstat(file.c_str(), &s), 0) << file;
    return s.st_mode & 07777;
}

class ReplaceFile : public ::testing::Test {
  protected:
    testsupport::TemporaryFolder folder;
    std::string target = folder / "export.txt";
};

TEST_F(ReplaceFile, TheModeIsTheOneAskedForWhateverTheUmaskAndWhateverWasThere) {
    struct Case {
        rt::FileMode mode;
        mode_t umask;
        bool existedAs0644;
        mode_t expected;
    };
    // Private gives 0600 even under umask 0777, and also over an old 0644 file. Ordinary starts
    // from 0666 and honours the umask: 0022 leaves 0644 and 0077 leaves 0600.
    const Case cases[] = {
        {rt::FileMode::Private, 0000, false, 0600},  {rt::FileMode::Private, 0777, false, 0600},
        {rt::FileMode::Private, 0022, true, 0600},   {rt::FileMode::Ordinary, 0000, false, 0666},
        {rt::FileMode::Ordinary, 0022, false, 0644}, {rt::FileMode::Ordinary, 0077, true, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "umask " << std::oct << c.umask << " expected " << c.expected);
        fs::remove(target);
        if (c.existedAs0644) {
            std::ofstream(target) << "old";
            fs::permissions(target, fs::perms(0644));
        }
        // The umask belongs to the whole process, so it is put back right after the call, before
        // an assertion can leave the test.
        const mode_t saved = ::umask(c.umask);
        const std::string failure = rt::replaceFile(target, "new", c.mode);
        ::umask(saved);
        ASSERT_EQ(failure, "");
        EXPECT_EQ(contentsOf(target), "new");
        EXPECT_EQ(modeOf(target), c.expected);
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"export.txt"});
    }
}

// A link at the target is replaced by the file; what it pointed to is left alone.
TEST_F(ReplaceFile, ALinkAtTheTargetIsReplacedAndNeverWrittenThrough) {
    const std::string victim = folder / "victim";
    std::ofstream(victim) << "someone else's";
    fs::create_symlink(victim, target);
    ASSERT_EQ(rt::replaceFile(target, "exported", rt::FileMode::Private), "");
    EXPECT_EQ(contentsOf(victim), "someone else's");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(contentsOf(target), "exported");
}

TEST_F(ReplaceFile, AFailureSaysWhyAndLeavesTheOldFileAndNoOther) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string target;
        std::string says;
    };
    const std::string fifo = folder / "fifo";
    const std::string sub = folder / "sub";
    const std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directories(sub + "/inside"); }, sub,
         "cannot replace " + sub + ": it is a folder"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); }, fifo,
         "cannot replace " + fifo + ": it is not a regular file"},
        {"no folder", [] {}, folder / "none/export.txt",
         "cannot create a file in " + (folder / "none") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Listed after arrange(), which itself adds the folder or the FIFO, so a difference can
        // come from replaceFile alone.
        const auto before = namesIn(folder.path());
        EXPECT_EQ(rt::replaceFile(c.target, "text", rt::FileMode::Private), c.says);
        EXPECT_EQ(namesIn(folder.path()), before);
    }
    EXPECT_EQ(namesIn(sub), std::vector<std::string>{"inside"});
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// With SIGXFSZ ignored a write past the file size limit fails, and says
// which limit it met; the file written before stays whole.
TEST_F(ReplaceFile, AWritePastTheFileSizeLimitNamesTheLimit) {
    // The 3000 bytes fit under the child's limit of 4096 and the later 5000 do not, so the second
    // write fails part of the way.
    const std::string earlier(3000, 'e');
    ASSERT_EQ(rt::replaceFile(target, earlier, rt::FileMode::Private), "");
    // The limit is set for the child alone, which prints the returned message for the parent to
    // read. SIGXFSZ would by default end that child before replaceFile could report anything.
    testsupport::ChildProcess child(
        [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            std::cout << rt::replaceFile(target, std::string(5000, 'n'), rt::FileMode::Private)
                      << std::flush;
            return 0;
        },
        "replaceFile under a file size limit", {.fileSizeLimit = 4096});
    const auto outcome = child.finish();
    EXPECT_EQ(outcome.exit, 0);
    // Searching backwards from position 0 makes this a test of how the output begins. The path
    // named is a hidden file beside the target, and its varying ending is left unchecked.
    EXPECT_EQ(outcome.out.rfind("cannot write " + (folder / ".export.txt."), 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find(": File too large; this process may write no file past 4096 "
                               "bytes (the file size limit, ulimit -f)"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(contentsOf(target), earlier);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"export.txt"});
}

}  // namespace
