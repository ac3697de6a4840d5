/*
 * Plays a person's environment, makes a home for this process or for a child, and checks what each
 * of them sees. The fixture's ScopedEnvironment lies around the home's own, so a home that goes
 * must bring back the played settings, and the fixture then brings back the real ones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "testsupport/TemporaryHome.h"

namespace testsupport {
namespace {

using ::testing::Contains;
using ::testing::Not;

// A word of its own for a missing variable tells it from one set to an empty text.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

// The person's settings as a test would find them.
class TemporaryHomeTest : public ::testing::Test {
  protected:
    TemporaryHomeTest() {
        person_.set("HOME", "/home/person");
        person_.set("KOBLIB_STORE", "/their/store");
        // Left unset on purpose: going back must then remove the variable, not give it an empty
        // value.
        person_.unset("XDG_DATA_HOME");
        person_.set("DISPLAY", ":0");
    }
    ScopedEnvironment person_;
};

TEST_F(TemporaryHomeTest, AHomeForThisProcessPointsItThereUntilTheHomeGoes) {
    std::filesystem::path root;
    {
        const TemporaryHome home(HomeFor::ThisProcess);
        // Copied, because the path is still needed after the home is gone.
        root = home.path();
        EXPECT_EQ(variable("HOME"), home.home().string());
        EXPECT_EQ(variable("XDG_DATA_HOME"), home.data().string());
        EXPECT_EQ(variable("KOBLIB_STORE"), "(unset)");
        // Only a child's environment loses the display; this process keeps it.
        EXPECT_EQ(variable("DISPLAY"), ":0");
        EXPECT_TRUE(std::filesystem::is_directory(home.config()));
    }
    EXPECT_EQ(variable("HOME"), "/home/person");
    EXPECT_EQ(variable("KOBLIB_STORE"), "/their/store");
    EXPECT_EQ(variable("XDG_DATA_HOME"), "(unset)");
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST_F(TemporaryHomeTest, AChildGetsTheHomeWithoutThePersonsSettingsOrDisplay) {
    const TemporaryHome home;
    const auto env = home.childEnvironment();
    EXPECT_THAT(env, Contains("HOME=" + home.home().string()));
    EXPECT_THAT(env, Contains("XDG_RUNTIME_DIR=" + home.runtime().string()));
    for (const char* gone : {"HOME=/home/person", "KOBLIB_STORE=/their/store", "DISPLAY=:0"})
        EXPECT_THAT(env, Not(Contains(gone)));
    EXPECT_EQ(variable("HOME"), "/home/person") << "this process was changed";
}

}  // namespace
}  // namespace testsupport
