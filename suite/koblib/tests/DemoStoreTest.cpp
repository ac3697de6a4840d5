// The per-user default store: made once, as a demo open to everyone, saying
// so; a missing one afterwards fails closed and says how to make one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Security.h"
#include "StoreFiles.h"
#include "StoreSettings.h"
#include "kvor.h"
#include "suite/testing/JournalFile.h"

namespace koblib {
namespace {

using ::testing::HasSubstr;
using testsupport::TemporaryFolder;

std::string loginName() {
    const passwd* pw = getpwuid(geteuid());
    return pw ? pw->pw_name : "";
}

class DemoStoreTest : public ::testing::Test {
  protected:
    // The default store under `data`, KOBLIB's settings folder under config/.
    Settings defaults(const std::string& data = "data") const {
        Settings settings = testing::storeSettings(folder_ / (data + "/tezra/koblib.sqlite"), 1000,
                                                   StoreOrigin::Default);
        settings.demoMarker = marker_;
        return settings;
    }
    // What a run of the suite says while `security` answers its first call.
    std::string firstCall(Security& security, int expected) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(security.verify("Tezra:TreeApp", "TEZRA", "whoever"), expected);
        return ::testing::internal::GetCapturedStderr();
    }

    TemporaryFolder folder_;
    const std::string marker_ = folder_ / "config/tezra/koblib-demo-store";
};

TEST_F(DemoStoreTest, TheFirstRunMakesTheDemoStoreAndSaysSo) {
    const Settings settings = defaults();
    suite::testing::JournalFile journal;
    ASSERT_TRUE(journal.opened());
    Security security(settings);
    EXPECT_FALSE(std::filesystem::exists(settings.storePath));  // nothing before the first call

    const std::string said = firstCall(security, 1);
    EXPECT_THAT(said, HasSubstr("made the demo store " + settings.storePath));
    EXPECT_THAT(said, HasSubstr("everyone may run every procedure with every right"));
    const auto notices = journal.entriesOf("KOBLIB");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_THAT(notices[0], HasSubstr(settings.storePath));
    EXPECT_THAT(notices[0], HasSubstr("\"notice\""));
    EXPECT_TRUE(std::filesystem::exists(marker_));

    // Everyone may do everything; the person running it is in the group the
    // definition window offers, so what it sets for that group applies.
    EXPECT_EQ(security.verify("KOB045", "OTRA", ""), 1);
    EXPECT_EQ(security.procedureSecurity("Tezra:TreeApp", "TEZRA"), "0");
    EXPECT_EQ(security.userGroup(loginName()), "0001");
    const auto definition = security.definition("Tezra:TreeApp", "TEZRA", "OTRA");
    ASSERT_TRUE(definition.ok());
    ASSERT_EQ(definition.value().groups.size(), 1u);
    EXPECT_EQ(definition.value().groups[0].code, "0001");
    EXPECT_EQ(definition.value().groups[0].description, "Todos los usuarios");
    DefinitionChanges changes;
    changes.secured = true;
    changes.controls = {{"0001", "?Button8", ControlSetting::Hidden, ControlSetting::Unrestricted}};
    changes.readAt = definition.value().changeCount;
    const auto saved = security.saveDefinition("Tezra:TreeApp", "TEZRA", "OTRA", changes, false);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value(), DefinitionSave::Saved);
    EXPECT_EQ(security.controlSecurity(*security.userGroup(loginName()), "?Button8",
                                       "Tezra:TreeApp", "TEZRA", 0),
              "1 ");
    const auto companies = security.companies("whoever");
    ASSERT_TRUE(companies.ok());
    EXPECT_EQ(companies.value().companies.size(), 2u);

    struct stat info {};
    ASSERT_EQ(::stat(settings.storePath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Removed, or looked for elsewhere (XDG_DATA_HOME changed): never made again,
// in this run or the next, and the refusal says how to make a store.
TEST_F(DemoStoreTest, AMissingDefaultStoreIsNeverMadeAgain) {
    {
        Security security(defaults());
        firstCall(security, 1);
    }
    std::filesystem::remove(defaults().storePath);
    for (const char* data : {"data", "elsewhere"}) {
        SCOPED_TRACE(data);
        const Settings settings = defaults(data);
        Security security(settings);
        const std::string said = firstCall(security, 0);
        EXPECT_THAT(said, HasSubstr(settings.storePath + " does not exist"));
        EXPECT_THAT(said,
                    HasSubstr("koblib-admin --store " + settings.storePath + " create --parents"));
        EXPECT_THAT(said, ::testing::Not(HasSubstr("made the demo store")));
        EXPECT_EQ(security.procedureSecurity("Tezra:TreeApp", "TEZRA"), "1");
        EXPECT_FALSE(std::filesystem::exists(settings.storePath));
    }
}

// A default store an older KOBLIB made, before any marker was kept, is
// remembered once opened, so removing it does not bring the demo back.
TEST_F(DemoStoreTest, AnExistingDefaultStoreIsRememberedWhenOpened) {
    const Settings settings = defaults();
    ASSERT_TRUE(SqliteStore::create(settings.storePath, Folders::Make).ok());
    {
        Security security(settings);
        firstCall(security, 0);  // an empty store: nothing is allowed
    }
    EXPECT_TRUE(std::filesystem::exists(marker_));
    std::filesystem::remove(settings.storePath);
    Security security(settings);
    firstCall(security, 0);
    EXPECT_FALSE(std::filesystem::exists(settings.storePath));
}

// With nowhere to remember it, or a marker that cannot be written, no demo
// store is made, saying why.
TEST_F(DemoStoreTest, NoDemoStoreIsMadeThatCouldNotBeRemembered) {
    Settings nowhere = defaults();
    nowhere.demoMarker.clear();
    // A file where the settings folder would be.
    std::filesystem::create_directories(folder_ / "config");
    testing::writeFile(folder_ / "config/tezra", "");
    struct Case {
        const char* name;
        Settings settings;
        const char* says;
    };
    for (const auto& c : {Case{"no settings folder", nowhere, "no settings folder"},
                          Case{"unwritable marker", defaults(), "cannot be written"}}) {
        SCOPED_TRACE(c.name);
        Security security(c.settings);
        EXPECT_THAT(firstCall(security, 0), HasSubstr(c.says));
        EXPECT_FALSE(std::filesystem::exists(c.settings.storePath));
    }
}

}  // namespace
}  // namespace koblib
