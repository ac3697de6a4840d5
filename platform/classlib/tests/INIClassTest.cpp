#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "classlib/INIClass.h"
#include "testsupport/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

class INIClassTest : public ::testing::Test {
  protected:
    void write(const std::string& text) { std::ofstream(file) << text; }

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
    EXPECT_EQ(ini.Fetch("otra", "K"), "v=w");
    EXPECT_EQ(ini.Fetch("unterminated", "x", "none"), "none");
    ASSERT_EQ(ini.Problems().size(), 4u);
    EXPECT_EQ(ini.Problems()[0], "line 4: broken line");
    EXPECT_EQ(ini.Problems()[1], "line 5: [unterminated");
}

TEST_F(INIClassTest, UpdateSavesAndKeepsOtherEntries) {
    write("[a]\nx=1\n[b]\ny=2\n");
    ini.Init(file, 0, 0);
    ASSERT_TRUE(ini.Update("A", "X", "10"));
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
    EXPECT_EQ(ini.Problems(), std::vector<std::string>({"line 5: [ ]", "line 6: q=1"}));
    ASSERT_TRUE(ini.Update("s", "k", "2"));
    ASSERT_TRUE(ini.Update("S", "j", "6"));
    ASSERT_TRUE(ini.Update("s", "new", "7"));
    EXPECT_EQ(ini.Fetch("s", "k"), "2");
    INIClass again;
    again.Init(file, 0, 0);
    EXPECT_EQ(again.Fetch("s", "k"), "2");
    EXPECT_EQ(again.Fetch("s", "j"), "6");
    EXPECT_EQ(again.Fetch("s", "new"), "7");
    EXPECT_TRUE(again.Problems().empty());
}

TEST_F(INIClassTest, AnUnwritableOrUnreadablePlaceNeverCrashes) {
    ini.Init((dir.path() / "no-such-folder" / "TEZRA.INI").string(), 0, 0);
    EXPECT_FALSE(ini.Update("a", "x", "1"));
    EXPECT_EQ(ini.Fetch("a", "x"), "1");  // kept in memory

    INIClass folder;
    folder.Init(dir.path().string(), 0, 0);  // a folder, not a file
    EXPECT_EQ(folder.Fetch("a", "x", "d"), "d");
    EXPECT_FALSE(folder.Update("a", "x", "1"));
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

}  // namespace
