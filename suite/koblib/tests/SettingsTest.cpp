// Where the settings put the store, and how long it waits for a lock.

#include <gtest/gtest.h>

#include "Environment.h"
#include "Settings.h"
#include "StoreFiles.h"
#include "runtime/HandOver.h"

namespace koblib {
namespace {

using testsupport::TemporaryFolder;

// One row of the first table: what to set up and what readSettings() must then give. Rows are
// filled by position, so the order of the members matters. The last two have defaults and may be
// left off, but a row that expects a problem has to spell out the timeout before it.
struct Case {
    const char* name;
    std::map<std::string, std::string> environment;  // "~" stands for the test's folder
    const char* ini;                                 // null: no INI file
    std::string expectedPath;                        // "~" as above; empty: none
    StoreOrigin expectedOrigin;
    int expectedTimeout = kDefaultBusyTimeoutMs;
    bool expectProblem = false;
};

// Only a leading "~" is replaced: with the folder /tmp/t, "~/home" becomes /tmp/t/home. Everything
// else comes back unchanged, so absolute paths, server URIs, the relative "data" and the empty
// string reach the settings just as the row has them.
std::string expand(const std::string& text, const std::string& folder) {
    return !text.empty() && text[0] == '~' ? folder + text.substr(1) : text;
}

TEST(SettingsTest, TheStoreAndTheTimeoutComeFromTheEnvironmentThenTheIniFile) {
    const std::map<std::string, std::string> home = {{"HOME", "~/home"}};
    // Adds HOME to a row's own variables. A map's insert skips keys that are already there, so a
    // row that named its own HOME would keep it.
    auto with = [&](std::map<std::string, std::string> more) {
        more.insert(home.begin(), home.end());
        return more;
    };
    // Most rows change one thing against the default. Where two sources give the same setting,
    // their values differ, so the result shows which one won: 250 from the environment against 40
    // in the INI file gives 250.
    const Case cases[] = {
        {"nothing set: the per-user default", home, nullptr,
         "~/home/.local/share/tezra/koblib.sqlite", StoreOrigin::Default},
        {"the XDG data folder", with({{"XDG_DATA_HOME", "~/data"}}), nullptr,
         "~/data/tezra/koblib.sqlite", StoreOrigin::Default},
        {"a relative XDG folder is ignored", with({{"XDG_DATA_HOME", "data"}}), nullptr,
         "~/home/.local/share/tezra/koblib.sqlite", StoreOrigin::Default},
        {"KOBLIB_STORE", with({{"KOBLIB_STORE", "/srv/koblib.sqlite"}}), nullptr,
         "/srv/koblib.sqlite", StoreOrigin::Named},
        {"the INI file", home, "[koblib]\nstore=/srv/ini.sqlite\n", "/srv/ini.sqlite",
         StoreOrigin::Named},
        {"KOBLIB_STORE before the INI file", with({{"KOBLIB_STORE", "/srv/env.sqlite"}}),
         "[koblib]\nstore=/srv/ini.sqlite\n", "/srv/env.sqlite", StoreOrigin::Named},
        {"an empty KOBLIB_STORE counts as unset", with({{"KOBLIB_STORE", ""}}),
         "[koblib]\nstore=/srv/ini.sqlite\n", "/srv/ini.sqlite", StoreOrigin::Named},
        {"a relative path in the INI file is beside it", home, "[KOBLIB]\nStore = shared.sqlite\n",
         "~/home/.config/tezra/shared.sqlite", StoreOrigin::Named},
        {"a server URI in the INI file is taken as it is", home,
         "[koblib]\nstore=postgresql://desk@db.office/koblib\n",
         "postgresql://desk@db.office/koblib", StoreOrigin::Named},
        {"malformed lines are skipped", home,
         "garbage\n[koblib\nstore\n[koblib]\n=x\nstore=/srv/ok.sqlite\n", "/srv/ok.sqlite",
         StoreOrigin::Named},
        {"another section's store is not ours", home, "[other]\nstore=/srv/no.sqlite\n",
         "~/home/.local/share/tezra/koblib.sqlite", StoreOrigin::Default},
        {"KOBLIB_TIMEOUT", with({{"KOBLIB_TIMEOUT", "250"}}), "[koblib]\ntimeout=40\n",
         "~/home/.local/share/tezra/koblib.sqlite", StoreOrigin::Default, 250},
        {"the INI timeout", home, "[koblib]\ntimeout=40\n",
         "~/home/.local/share/tezra/koblib.sqlite", StoreOrigin::Default, 40},
        {"a timeout that is not a number", with({{"KOBLIB_TIMEOUT", "2s"}}), nullptr,
         "~/home/.local/share/tezra/koblib.sqlite", StoreOrigin::Default, kDefaultBusyTimeoutMs,
         true},
        {"a negative timeout", with({{"KOBLIB_TIMEOUT", "-5"}}), nullptr,
         "~/home/.local/share/tezra/koblib.sqlite", StoreOrigin::Default, kDefaultBusyTimeoutMs,
         true},
    };
    // Each row gets a folder of its own, so an INI file written for one row can't be found by the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string root = folder.path().string();
        testing::Environment environment;
        // The "~" is expanded here and not in the table because the folder exists only once the
        // row is running.
        for (const auto& [name, value] : c.environment) environment.set(name, expand(value, root));
        // Null writes no file at all, which is a different case from an INI file without a usable
        // store or timeout line.
        if (c.ini) {
            // The file has to lie where readSettings() will look: under the row's XDG_CONFIG_HOME
            // if it has one, otherwise under .config in the home folder that HOME names.
            const auto config = c.environment.count("XDG_CONFIG_HOME")
                                    ? expand(c.environment.at("XDG_CONFIG_HOME"), root)
                                    : root + "/home/.config";
            // Makes the missing parents too, home and .config among them, before the file is
            // written.
            std::filesystem::create_directories(config + "/tezra");
            testing::writeFile(config + "/tezra/koblib.ini", c.ini);
        }
        ::testing::internal::CaptureStderr();
        // What the call prints to stderr is caught and dropped, since the row is judged by the
        // returned settings alone. Keep the capture and its release paired with no way out between
        // them: GoogleTest aborts when a second capture starts while one is still open.
        const Settings settings = readSettings();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.storePath, expand(c.expectedPath, root));
        EXPECT_EQ(settings.origin, c.expectedOrigin);
        EXPECT_EQ(settings.busyTimeoutMs, c.expectedTimeout);
        // Only whether there is a problem is compared here, not its wording. For "2s" the timeout
        // must stay at its default and the problem must also be non-empty, so a refused value is
        // not passed over in silence.
        EXPECT_EQ(!settings.problem.empty(), c.expectProblem) << settings.problem;
    }
}

TEST(SettingsTest, TheServerPoolAndTimeoutsComeFromTheEnvironmentThenTheIniFile) {
    // Filled by position like Case, but the three numbers have no defaults, so every row states
    // all of them, including those it expects to be left alone.
    struct ServerCase {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* ini;
        int pool, connect, statement;
        bool expectProblem = false;
    };
    // Short names keep the rows readable; a row that ends in p, c, s expects no number to have
    // changed.
    const int p = kDefaultPoolSize, c = kDefaultConnectTimeoutMs, s = kDefaultStatementTimeoutMs;
    const ServerCase cases[] = {
        {"the defaults", {}, nullptr, p, c, s},
        {"the INI file",
         {},
         "[koblib]\npool_size=2\nconnect_timeout=900\nstatement_timeout=70\n",
         2,
         900,
         70},
        {"the environment before the INI file",
         {{"KOBLIB_POOL_SIZE", "8"},
          {"KOBLIB_CONNECT_TIMEOUT", "100"},
          {"KOBLIB_STATEMENT_TIMEOUT", "200"}},
         "[koblib]\npool_size=2\nconnect_timeout=900\nstatement_timeout=70\n",
         8,
         100,
         200},
        {"a pool of none is refused", {{"KOBLIB_POOL_SIZE", "0"}}, nullptr, p, c, s, true},
        {"a timeout that is not a number",
         {{"KOBLIB_STATEMENT_TIMEOUT", "5s"}},
         nullptr,
         p,
         c,
         s,
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TemporaryFolder folder;
        testing::Environment environment;
        // HOME is the same for each row and so is set here instead of in the table. It goes in
        // before the row's variables, which are used as written, without "~".
        environment.set("HOME", folder / "home");
        for (const auto& [name, value] : k.environment) environment.set(name, value);
        if (k.ini) {
            std::filesystem::create_directories(folder.path() / "home/.config/tezra");
            testing::writeFile(folder / "home/.config/tezra/koblib.ini", k.ini);
        }
        const Settings settings = readSettings();
        EXPECT_EQ(settings.poolSize, k.pool);
        EXPECT_EQ(settings.connectTimeoutMs, k.connect);
        EXPECT_EQ(settings.statementTimeoutMs, k.statement);
        EXPECT_EQ(!settings.problem.empty(), k.expectProblem) << settings.problem;
    }
}

// A value out of range, one that would overflow where it is used above
// all, is said with the setting's name and range, and the default is kept.
TEST(SettingsTest, EveryNumberIsRangeCheckedAndOneOutOfRangeKeepsItsDefault) {
    // Each row is tried through the environment and through the INI file, so it carries both names
    // of the setting. Values just past a bound are paired with the bound itself: 1001 connections
    // are refused and 4 kept, while 1000 are taken. The value of twenty nines doesn't fit even a
    // 64-bit integer, so it checks the parsing as well as the range.
    const struct {
        const char* variable;
        const char* key;
        // A pointer to member lets one loop check different settings; it can point only at int
        // members, which is why the on/off setting appears as 0 or 1.
        int Settings::*field;
        const char* value;
        int expected;  // the default when the value is refused
        // A piece of the message expected on refusal, or null when the value is accepted.
        const char* said;
    } cases[] = {
        {"KOBLIB_STATEMENT_TIMEOUT", "statement_timeout", &Settings::statementTimeoutMs,
         "2147483647", kDefaultStatementTimeoutMs,
         " is not a number of milliseconds from 0 to "
         "3600000; keeping 5000"},
        {"KOBLIB_CONNECT_TIMEOUT", "connect_timeout", &Settings::connectTimeoutMs, "2147483647",
         kDefaultConnectTimeoutMs, "from 0 to 3600000; keeping 3000"},
        {"KOBLIB_TIMEOUT", "timeout", &Settings::busyTimeoutMs, "3600001", kDefaultBusyTimeoutMs,
         "from 0 to 3600000; keeping 2000"},
        {"KOBLIB_TIMEOUT", "timeout", &Settings::busyTimeoutMs, "99999999999999999999",
         kDefaultBusyTimeoutMs, "from 0 to 3600000"},
        {"KOBLIB_POOL_SIZE", "pool_size", &Settings::poolSize, "1001", kDefaultPoolSize,
         "is not a number of connections from 1 to 1000; keeping 4"},
        {"KOBLIB_POOL_SIZE", "pool_size", &Settings::poolSize, "\x1b[2J", kDefaultPoolSize,
         "\"\\x1B[2J\" is not a number"},
        {"KOBLIB_CACHE", "cache", &Settings::keepAnswers, "2", 1,
         "is not a number of kept answers (0 off, 1 on) from 0 to 1; keeping 1"},
        {"KOBLIB_CACHE", "cache", &Settings::keepAnswers, "off", 1, "\"off\" is not a number"},
        {"KOBLIB_HEARTBEAT", "heartbeat", &Settings::heartbeatMs, "49", kDefaultHeartbeatMs,
         "is not a number of milliseconds from 50 to 60000; keeping 1000"},
        {"KOBLIB_HEARTBEAT", "heartbeat", &Settings::heartbeatMs, "60001", kDefaultHeartbeatMs,
         "from 50 to 60000"},
        // The bounds themselves are taken.
        {"KOBLIB_CACHE", "cache", &Settings::keepAnswers, "0", 0, nullptr},
        {"KOBLIB_HEARTBEAT", "heartbeat", &Settings::heartbeatMs, "50", 50, nullptr},
        {"KOBLIB_STATEMENT_TIMEOUT", "statement_timeout", &Settings::statementTimeoutMs, "3600000",
         3600000, nullptr},
        {"KOBLIB_CONNECT_TIMEOUT", "connect_timeout", &Settings::connectTimeoutMs, "0", 0, nullptr},
        {"KOBLIB_POOL_SIZE", "pool_size", &Settings::poolSize, "1000", 1000, nullptr},
    };
    for (const auto& c : cases) {
        for (const bool inTheFile : {false, true}) {
            SCOPED_TRACE(std::string(c.variable) + "=" + c.value +
                         (inTheFile ? " in the file" : ""));
            TemporaryFolder folder;
            testing::Environment environment;
            environment.set("HOME", folder / "home");
            // The value goes into one source only, so the name in the message must be that of the
            // source it came from.
            if (inTheFile) {
                std::filesystem::create_directories(folder.path() / "home/.config/tezra");
                testing::writeFile(folder / "home/.config/tezra/koblib.ini",
                                   "[koblib]\n" + std::string(c.key) + "=" + c.value + "\n");
            } else {
                environment.set(c.variable, c.value);
            }
            const Settings settings = readSettings();
            // The member access binds first, so this reads the field of settings that c.field
            // points to.
            EXPECT_EQ(settings.*c.field, c.expected);
            // An accepted value must leave no message at all, and there is then no text to check.
            if (!c.said) {
                EXPECT_EQ(settings.problem, "");
                continue;
            }
            // The message names the setting as the user wrote it: KOBLIB_TIMEOUT from the
            // environment, timeout from the file.
            const std::string name = inTheFile ? c.key : c.variable;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The space after the name keeps a longer name from passing.
            EXPECT_EQ(settings.problem.rfind("koblib: " + name + " ", 0), 0u) << settings.problem;
            EXPECT_NE(settings.problem.find(c.said), std::string::npos) << settings.problem;
            // A raw escape character would act on the terminal that shows the message. The pool
            // size row that holds one expects it spelled out as \x1B instead.
            EXPECT_EQ(settings.problem.find('\x1b'), std::string::npos);
        }
    }
}

// Two bad values at once must both be reported; the first must not hide the second.
TEST(SettingsTest, EachSettingOutOfRangeIsSaid) {
    TemporaryFolder folder;
    testing::Environment environment;
    environment.set("HOME", folder / "home");
    environment.set("KOBLIB_CONNECT_TIMEOUT", "-1");
    environment.set("KOBLIB_STATEMENT_TIMEOUT", "2147483647");
    const Settings settings = readSettings();
    EXPECT_NE(settings.problem.find("KOBLIB_CONNECT_TIMEOUT \"-1\""), std::string::npos);
    // The leading newline makes this message start a line of its own after earlier text. The value
    // fits an int, so it is the range that refuses it.
    EXPECT_NE(settings.problem.find("\nkoblib: KOBLIB_STATEMENT_TIMEOUT \"2147483647\""),
              std::string::npos)
        << settings.problem;
}

TEST(SettingsTest, AStoreHandedOverInMemoryComesBeforeKoblibStore) {
    TemporaryFolder folder;
    testing::Environment environment;
    environment.set("HOME", folder / "home");
    environment.set("KOBLIB_STORE", "/srv/env.sqlite");
    // Both sources are set at this point, so the next check shows which one wins.
    rt::handOver("KOBLIB_STORE", "postgresql://desk:s3cret@db/kob1");
    EXPECT_EQ(readSettings().storePath, "postgresql://desk:s3cret@db/kob1");
    // Passing nullopt withdraws the store, and the environment's value counts again. The two calls
    // give different paths, so readSettings() has to look afresh each time.
    rt::handOver("KOBLIB_STORE", std::nullopt);
    EXPECT_EQ(readSettings().storePath, "/srv/env.sqlite");
}

// HOME is set as well, but the only INI file written is in the XDG folder, so the expected path
// can come from nowhere else.
TEST(SettingsTest, TheXdgConfigFolderHoldsTheIniFile) {
    TemporaryFolder folder;
    testing::Environment environment;
    environment.set("HOME", folder / "home");
    environment.set("XDG_CONFIG_HOME", folder / "config");
    std::filesystem::create_directories(folder.path() / "config/tezra");
    testing::writeFile(folder / "config/tezra/koblib.ini", "[koblib]\nstore=/srv/x.sqlite\n");
    EXPECT_EQ(readSettings().storePath, "/srv/x.sqlite");
}

}  // namespace
}  // namespace koblib
