/*
 * Checks how Settings combines flags, the settings file and the environment, and what it says when
 * one of them is wrong. The fixture gives each test its own folder, INIClass and Settings; a test
 * writes the files it needs there, calls parse, then reads values, sources, problems or the error.
 * Tables of cases cover precedence, unreadable files and bad flags, while the single tests cover
 * what needs several files or several parses. The usage test stands apart from the fixture and
 * checks the help text against the parser.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Settings.h"
#include "classlib/INIClass.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
  protected:
    // Writes the bytes as given and returns the path. The stream is a temporary, closed at the end
    // of its statement, so the file is complete before parse opens it.
    std::string file(const std::string& name, const std::string& text) {
        std::string path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The default file is "host.ini" in the test's folder, whether or not it exists.
    Settings::Outcome parse(std::vector<std::string> arguments) {
        // A test may call this more than once on the same settings and ini, which is how it sees
        // whether a later parse forgets the earlier one.
        return settings.parse(arguments, folder_ / "host.ini", ini);
    }

    testsupport::TemporaryFolder folder_;
    INIClass ini;
    Settings settings;
};

// One row of the precedence table. The name becomes part of the test's name, so it must be unique
// in the table and hold only letters, digits and underscores.
struct PrecedenceCase {
    const char* name;
    std::string file;  // the default host.ini; empty: no file
    std::vector<std::string> flags;
    Setting setting;
    // No value means the setting must come out as not given, which differs from given but empty.
    std::optional<std::string> expected;
};

class SettingsPrecedence : public SettingsTest,
                           public ::testing::WithParamInterface<PrecedenceCase> {};

TEST_P(SettingsPrecedence, FlagsOverrideTheFileWhichFillsTheRest) {
    const PrecedenceCase& c = GetParam();
    if (!c.file.empty()) file("host.ini", c.file);
    // Asserted, since the value means nothing when the parse stopped early; the error is printed
    // to say why.
    ASSERT_EQ(parse(c.flags), Settings::Outcome::Run) << settings.error();
    EXPECT_EQ(settings.value(c.setting), c.expected);
}

// Flags win one setting at a time: with user=ana and group=0003 in the file and --user luis, the
// group stays 0003. Between two equal flags the later wins, so --group 0001 --group 0002 gives
// 0002. A switch alone reads as "1", but --hide-tree=0 can turn off what the file turned on.
// Blanks inside quotes survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsPrecedence,
    ::testing::Values(
        PrecedenceCase{"FileOnly", "[host]\napplication=APP1\n", {}, Setting::Application, "APP1"},
        PrecedenceCase{"FlagOverFile",
                       "[host]\napplication=APP1\n",
                       {"--application", "APP2"},
                       Setting::Application,
                       "APP2"},
        PrecedenceCase{
            "FlagWithEquals", "[host]\nuser=ana\n", {"--user=luis"}, Setting::User, "luis"},
        PrecedenceCase{
            "LastFlagWins", "", {"--group", "0001", "--group", "0002"}, Setting::Group, "0002"},
        PrecedenceCase{"FileKeepsWhatNoFlagGave",
                       "[host]\nuser=ana\ngroup=0003\n",
                       {"--user", "luis"},
                       Setting::Group,
                       "0003"},
        PrecedenceCase{"SwitchAloneMeansOne", "", {"--hide-tree"}, Setting::HideTree, "1"},
        PrecedenceCase{"SwitchValueOverFile",
                       "[host]\nhide-tree=1\n",
                       {"--hide-tree=0"},
                       Setting::HideTree,
                       "0"},
        PrecedenceCase{
            "QuotesKeepBlanks", "[host]\nboton=\"  S  \"\n", {}, Setting::Boton, "  S  "},
        PrecedenceCase{"KeysAreNotCaseSensitive",
                       "[HOST]\nVersion-Text=2.1 beta\n",
                       {},
                       Setting::VersionText,
                       "2.1 beta"},
        PrecedenceCase{"OtherSectionsAreNotTheHosts",
                       "[zur]\nhelp-dir=/tmp/help\n",
                       {},
                       Setting::HelpDir,
                       std::nullopt},
        PrecedenceCase{"FlagOnlySettingsAreNotReadFromTheFile",
                       "[host]\nscreenshot=/tmp/x.png\nno-menu=1\n",
                       {},
                       Setting::Screenshot,
                       std::nullopt},
        PrecedenceCase{
            "Utf8KeptAsGiven", "", {"--user", "mu\xC3\xB1oz"}, Setting::User, "mu\xC3\xB1oz"},
        PrecedenceCase{"NothingGiven", "", {}, Setting::Proceso, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Both files exist and differ, so a parse that still read the default would give DEFAULT. The path
// reported and the name held by the INI manager must both follow the flag.
TEST_F(SettingsTest, ConfigFlagNamesTheFileInsteadOfTheDefault) {
    file("host.ini", "[host]\napplication=DEFAULT\n");
    const std::string other = file("other.ini", "[host]\napplication=OTHER\n");
    ASSERT_EQ(parse({"--config", other}), Settings::Outcome::Run);
    EXPECT_EQ(settings.value(Setting::Application), "OTHER");
    EXPECT_EQ(settings.configPath(), other);
    EXPECT_EQ(ini.FileName(), other);
}

// Absence is accepted for the default file alone; a file named with --config has to exist. The INI
// manager still gets the default's path, though nothing is there to read.
TEST_F(SettingsTest, MissingDefaultFileReadsAsEmptyAndTheIniManagerKeepsItsName) {
    ASSERT_EQ(parse({"--no-menu"}), Settings::Outcome::Run);
    EXPECT_TRUE(settings.given(Setting::NoMenu));
    EXPECT_FALSE(settings.given(Setting::Application));
    EXPECT_TRUE(ini.Initialised());
    EXPECT_EQ(ini.FileName(), folder_ / "host.ini");
}

struct BadConfigCase {
    const char* name;
    const char* config;  // relative to the test's folder
    // The end of the message, after the path, which the test puts in itself because the folder
    // differs from run to run.
    const char* error;
};

class SettingsBadConfig : public SettingsTest,
                          public ::testing::WithParamInterface<BadConfigCase> {};

TEST_P(SettingsBadConfig, NamedFileThatCannotBeReadStopsWithItsPath) {
    // Made for both cases, though one alone names it; the other names a file that is not there.
    fs::create_directory(folder_ / "folder.ini");
    const std::string path = folder_ / GetParam().config;
    EXPECT_EQ(parse({"--config", path}), Settings::Outcome::BadConfig);
    EXPECT_EQ(settings.error(), "the settings file " + path + " " + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsBadConfig,
                         ::testing::Values(BadConfigCase{"Missing", "none.ini", "does not exist"},
                                           BadConfigCase{"Folder", "folder.ini",
                                                         "cannot be read: it is a folder"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SettingsTest, MalformedLinesAreListedAndTheGoodOnesStillCount) {
    file("host.ini",
         "[host]\n"
         "application=APP\n"
         "this is not a setting\n"
         "=no key\n"
         "user=ana\n");
    ASSERT_EQ(parse({}), Settings::Outcome::Run);
    EXPECT_EQ(settings.problems(),
              (std::vector<std::string>{"line 3: this is not a setting", "line 4: =no key"}));
    EXPECT_EQ(settings.value(Setting::Application), "APP");
    EXPECT_EQ(settings.value(Setting::User), "ana");
}

struct BadFlagCase {
    const char* name;
    std::vector<std::string> flags;
    const char* error;
};

class SettingsBadFlag : public SettingsTest, public ::testing::WithParamInterface<BadFlagCase> {};

TEST_P(SettingsBadFlag, IsNamedInTheError) {
    EXPECT_EQ(parse(GetParam().flags), Settings::Outcome::BadFlag);
    EXPECT_EQ(settings.error(), GetParam().error);
}

// An unknown option is named without its value, so --colour=red is reported as --colour. A flag
// that follows is not taken for a missing value: --journal --no-menu complains about --journal.
// Unlike --hide-tree, --no-menu refuses a value even when it is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBadFlag,
    ::testing::Values(BadFlagCase{"Unknown", {"--no-menu", "--bogus"}, "unknown option --bogus"},
                      BadFlagCase{"UnknownWithValue", {"--colour=red"}, "unknown option --colour"},
                      BadFlagCase{"ShortForm", {"-h"}, "unknown option -h"},
                      BadFlagCase{"Stray", {"menu"}, "unexpected argument 'menu'"},
                      BadFlagCase{"ValueMissingAtEnd", {"--user"}, "--user needs a value (NAME)"},
                      BadFlagCase{"ValueMissingBeforeFlag",
                                  {"--journal", "--no-menu"},
                                  "--journal needs a value (FILE)"},
                      BadFlagCase{"SwitchWithValue", {"--no-menu=1"}, "--no-menu takes no value"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SettingsTest, HelpAndVersionAreAnsweredBeforeTheFileIsRead) {
    // The malformed line is a tracer: had the file been read, it would be among the problems. Help
    // is given last and version first, so neither depends on its place among the flags.
    file("host.ini", "[host]\nnot a line\n");
    EXPECT_EQ(parse({"--user", "ana", "--help"}), Settings::Outcome::ShowHelp);
    EXPECT_TRUE(settings.problems().empty());
    EXPECT_EQ(parse({"--version", "--user", "ana"}), Settings::Outcome::ShowVersion);
    EXPECT_TRUE(settings.problems().empty());
}

TEST_F(SettingsTest, EachValueSaysWhereItCameFrom) {
    // The group is in both places, so its source must follow the value that won. A value from the
    // file is described by its key and the file's path, one from a flag by the flag alone.
    const std::string config = file("host.ini", "[host]\nuser=ana\ngroup=0007\n");
    ASSERT_EQ(parse({"--group", "0009", "--store", "/srv/s.sqlite"}), Settings::Outcome::Run);
    EXPECT_EQ(settings.sourceOf(Setting::User), "user in " + config);
    EXPECT_EQ(settings.sourceOf(Setting::Group), "--group");
    EXPECT_EQ(settings.sourceOf(Setting::Store), "--store");
}

// Builds the order up from the weakest source: the environment alone, then the file over it, then
// the flag over both.
TEST_F(SettingsTest, TheStoreFallsBackOnKoblibStore) {
    testsupport::ScopedEnvironment environment;
    environment.set("KOBLIB_STORE", "/srv/env.sqlite");
    ASSERT_EQ(parse({}), Settings::Outcome::Run);
    EXPECT_EQ(settings.value(Setting::Store), "/srv/env.sqlite");
    EXPECT_EQ(settings.sourceOf(Setting::Store), "KOBLIB_STORE");
    file("host.ini", "[host]\nstore=/srv/ini.sqlite\n");
    ASSERT_EQ(parse({}), Settings::Outcome::Run);
    EXPECT_EQ(settings.value(Setting::Store), "/srv/ini.sqlite");
    ASSERT_EQ(parse({"--store", "/srv/flag.sqlite"}), Settings::Outcome::Run);
    EXPECT_EQ(settings.value(Setting::Store), "/srv/flag.sqlite");
    // With the variable and the file gone, nothing may remain: a value kept from the earlier
    // parses would show here as a store still given.
    environment.unset("KOBLIB_STORE");
    std::filesystem::remove(folder_ / "host.ini");
    ASSERT_EQ(parse({}), Settings::Outcome::Run);
    EXPECT_FALSE(settings.given(Setting::Store));
}

TEST(SettingsUsage, ListsEveryOptionAndEachOneParses) {
    const std::string usage = Settings::usage();
    for (const char* flag : {"--config", "--application", "--user", "--group", "--boton",
                             "--hide-tree", "--proceso", "--version-text", "--store", "--help-dir",
                             "--journal", "--no-menu", "--screenshot", "--library", "--help"}) {
        // The line break and two blanks before the flag tie the match to the start of an option's
        // line, so a mention inside another option's description does not count.
        EXPECT_NE(usage.find(std::string("\n  ") + flag), std::string::npos) << flag;
        std::vector<std::string> arguments{flag};
        // These three are complete without a value; the others get a dummy one, since a missing
        // value would itself be a bad flag.
        if (std::string_view(flag) != "--no-menu" && std::string_view(flag) != "--help" &&
            std::string_view(flag) != "--hide-tree")
            arguments.push_back("x");
        INIClass ini;
        Settings settings;
        // Only BadFlag fails here. Other outcomes are fine: --help ends in ShowHelp, and --config
        // x may name a file that does not exist.
        EXPECT_NE(settings.parse(arguments, "", ini), Settings::Outcome::BadFlag)
            << flag << ": " << settings.error();
    }
}

}  // namespace
