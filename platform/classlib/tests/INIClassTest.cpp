/*
 * Runs INIClass against real files in a temporary folder. Tests write a file, load it with Init
 * and check what Fetch and Problems answer; those that update often load the file into a second
 * object, to prove that the change reached the disk and not just memory. Files that must be
 * refused are read in a child process, and its output is compared as a whole.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "classlib/INIClass.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

class INIClassTest : public ::testing::Test {
  protected:
    // The temporary stream closes at the end of the statement, so the text is on disk before Init
    // reads it.
    void write(const std::string& text) { std::ofstream(file) << text; }

    // The folder is declared before the path because members are initialised in this order and the
    // path is built from the folder.
    testsupport::TemporaryFolder dir;
    std::string file = dir / "TEZRA.INI";
    INIClass ini;
};

TEST_F(INIClassTest, AMissingFileGivesDefaults) {
    ini.Init(file, 0, 0);
    EXPECT_TRUE(ini.Initialised());
    EXPECT_EQ(ini.Fetch("menu", "boton", "N"), "N");
    EXPECT_TRUE(ini.Problems().empty());
    EXPECT_FALSE(fs::exists(file));  // reading never creates it
}

TEST_F(INIClassTest, ReadsSectionsIgnoringCaseAndSkipsMalformedLines) {
    write(
        "; comment\n[Menu]\nBoton = S\nbroken line\n[unterminated\nx=1\n=novalue\n[Otra]\nk=v=w\n");
    ini.Init(file, 0, 0);
    EXPECT_EQ(ini.Fetch("MENU", "boton"), "S");
    // The line is split at its first "=", so the value keeps the second one.
    EXPECT_EQ(ini.Fetch("otra", "K"), "v=w");
    // A malformed header ends the current section; "x=1" below it is skipped instead of landing in
    // [Menu].
    EXPECT_EQ(ini.Fetch("unterminated", "x", "none"), "none");
    ASSERT_EQ(ini.Problems().size(), 4u);
    EXPECT_EQ(ini.Problems()[0], "line 4: broken line");
    EXPECT_EQ(ini.Problems()[1], "line 5: [unterminated");
}

TEST_F(INIClassTest, UpdateSavesAndKeepsOtherEntries) {
    write("[a]\nx=1\n[b]\ny=2\n");
    ini.Init(file, 0, 0);
    // Section and key match whatever their case, so this changes the existing x instead of adding
    // a second one.
    ASSERT_TRUE(ini.Update("A", "X", "10"));
    // Neither the section nor the key exists yet; Update adds both at the end.
    ASSERT_TRUE(ini.Update("c", "z", "3"));
    INIClass again;
    again.Init(file, 0, 0);
    EXPECT_EQ(again.Fetch("a", "x"), "10");
    EXPECT_EQ(again.Fetch("b", "y"), "2");
    EXPECT_EQ(again.Fetch("c", "z"), "3");
}

TEST_F(INIClassTest, AnUpdateChangesTheValueThatIsReadEvenInARepeatedSection) {
    write("[s]\nk=1\n[S]\nj=5\n[ ]\nq=1\n");
    ini.Init(file, 0, 0);
    // "[ ]" has no name, so it is skipped and leaves no current section; that is why "q=1" is
    // rejected as well.
    EXPECT_EQ(ini.Problems(), std::vector<std::string>({"line 5: [ ]", "line 6: q=1"}));
    ASSERT_TRUE(ini.Update("s", "k", "2"));
    // The first [s] has no j, so the search goes on to the repeated section and changes the value
    // there.
    ASSERT_TRUE(ini.Update("S", "j", "6"));
    // A key found in no section of that name goes into the first one.
    ASSERT_TRUE(ini.Update("s", "new", "7"));
    EXPECT_EQ(ini.Fetch("s", "k"), "2");
    INIClass again;
    again.Init(file, 0, 0);
    EXPECT_EQ(again.Fetch("s", "k"), "2");
    EXPECT_EQ(again.Fetch("s", "j"), "6");
    EXPECT_EQ(again.Fetch("s", "new"), "7");
    // Saving writes the parsed sections and entries, so the two rejected lines are gone from the
    // file.
    EXPECT_TRUE(again.Problems().empty());
}

TEST_F(INIClassTest, AnUnwritableOrUnreadablePlaceNeverCrashes) {
    // A missing parent folder counts as a missing file and not as a refusal, so the later failure
    // comes from writing.
    ini.Init((dir.path() / "no-such-folder" / "TEZRA.INI").string(), 0, 0);
    EXPECT_FALSE(ini.Update("a", "x", "1"));
    EXPECT_EQ(ini.Fetch("a", "x"), "1");  // kept in memory

    INIClass folder;
    folder.Init(dir.path().string(), 0, 0);  // a folder, not a file
    EXPECT_EQ(folder.Fetch("a", "x", "d"), "d");
    // Here the refusal recorded by Init makes Save return false before it tries to write.
    EXPECT_FALSE(folder.Update("a", "x", "1"));
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

// What is not a regular file of a sensible size is refused, saying why, and
// never replaced on an update. Read in a child with a deadline, so that a
// reader waiting on the FIFO fails the case instead of hanging it.
TEST_F(INIClassTest, OnlyARegularFileWithinTheLimitIsReadAndARefusedOneIsKept) {
    const std::string settings = "[a]\nx=1\n";
    // A comment pads the file to its size.
    auto padded = [&](std::size_t size) {
        // The settings take 8 bytes, the semicolon and the final newline 2 more; size - 10 filler
        // characters therefore make the file exactly size bytes long.
        return settings + ";" + std::string(size - 10, 'p') + "\n";
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string refusal;  // empty: read
        // Tells whether what was arranged is still in place after the refused update.
        std::function<bool()> unchanged;
    };
    // The last two cases sit on both sides of the limit: exactly kMaxFileBytes is read, one byte
    // more is refused.
    const std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directory(file); }, "it is a folder",
         [&] { return fs::is_directory(file); }},
        {"a FIFO no one writes", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "it is not a regular file (a FIFO, a device or a socket)",
         [&] { return fs::is_fifo(file); }},
        // Through a link, so that nothing outside the test's folder could be replaced.
        {"an endless device", [&] { fs::create_symlink("/dev/urandom", file); },
         "it is not a regular file (a FIFO, a device or a socket)",
         [&] { return fs::is_symlink(file); }},
        {"a file past the limit", [&] { write(padded(INIClass::kMaxFileBytes + 1)); },
         "it is larger than 1048576 bytes",
         [&] { return fs::file_size(file) == INIClass::kMaxFileBytes + 1; }},
        {"a file at the limit", [&] { write(padded(INIClass::kMaxFileBytes)); }, "",
         [] { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a free path; for the symbolic link this removes the link and not
        // the device.
        fs::remove_all(file);
        c.arrange();
        testsupport::ChildProcess reader(
            [&] {
                INIClass reading;
                reading.Init(file);
                // Prints refusal, fetched value and update result, separated by bars, so that one
                // string comparison covers all three.
                std::cout << reading.Refusal() << "|" << reading.Fetch("a", "x", "default") << "|"
                          << reading.Update("a", "y", "2") << std::flush;
                return 0;
            },
            c.name, {.timeout = std::chrono::seconds(10)});
        const auto outcome = reader.finish();
        EXPECT_EQ(outcome.exit, 0);
        if (c.refusal.empty()) {
            // An empty refusal, the stored x and a successful update, which prints as 1.
            EXPECT_EQ(outcome.out, "|1|1");
            EXPECT_EQ(outcome.err, "");
            // An accepted file has been rewritten by the update, so there is nothing unchanged to
            // check.
            continue;
        }
        EXPECT_EQ(outcome.out, c.refusal + "|default|0");
        // The warning is expected exactly once, since the file is loaded once and the update adds
        // no message.
        EXPECT_EQ(outcome.err,
                  file + ": not read: " + c.refusal + "; every setting takes its default\n");
        EXPECT_TRUE(c.unchanged());
    }
}

// A rejected line is echoed for the person, with every control character
// (C0, DEL, C1 in UTF-8) and every byte that is no UTF-8 escaped; text in
// UTF-8 stays as it is.
TEST_F(INIClassTest, RejectedLinesAreShownWithTheirControlCharactersEscaped) {
    struct Case {
        std::string line;
        std::string shown;
    };
    // None of these lines contains "=", so each is rejected. Some literals are split because a hex
    // escape takes in every hex digit that follows: "\x9B2" would be read as one escape.
    const std::vector<Case> cases = {
        {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
        {"\x1B[2J\x1B[31mred", "\\x1B[2J\\x1B[31mred"},
        {"tab\tinside del\x7F", "tab\\x09inside del\\x7F"},
        {"c1 \xC2\x9B"
         "2J",
         "c1 \\xC2\\x9B2J"},
        {"overlong \xC0\x9B and \xE0\x80\x9B", "overlong \\xC0\\x9B and \\xE0\\x80\\x9B"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {"cp1252 caf\xE9", "cp1252 caf\\xE9"},
        {"utf-8 Pe\xC3\xB1"
         "a \xE2\x82\xAC \xF0\x9F\x99\x82",
         "utf-8 Pe\xC3\xB1"
         "a \xE2\x82\xAC \xF0\x9F\x99\x82"},
    };
    std::string text = "[s]\n";
    std::vector<std::string> expected;
    std::string expectedErr;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        text += cases[n].line + "\n";
        expected.push_back("line " + std::to_string(n + 2) + ": " + cases[n].shown);
        expectedErr += file + ": skipped " + expected.back() + "\n";
    }
    write(text);
    ::testing::internal::CaptureStderr();
    ini.Init(file, 0, 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ini.Problems(), expected);
    EXPECT_EQ(err, expectedErr);
}

}  // namespace
