// What a screen reader reads of the real host: screen_reader_check.py reads
// the accessibility tree through AT-SPI, in a D-Bus session of its own, on
// the case's display, and says what differs from what a person must hear.

#include <gtest/gtest.h>

#include "DesktopHost.h"

namespace desktoptest {
namespace {

class ScreenReader : public DesktopHost {};

TEST_F(ScreenReader, ReadsEveryControlsRoleAndNameAndTheRowsCaptionsAndStates) {
    const std::string store = path("store.sqlite").string();
    fillStore(store);
    ASSERT_TRUE(startDesktop(WindowManager::None));
    std::vector<std::string> env = desktop_->environment();
    env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    // Debian's pyatspi is the system Python's.
    const auto o = testsupport::ChildProcess::run(
        {"/usr/bin/dbus-run-session", "--", "/usr/bin/python3", SCREEN_READER_CHECK,
         TEZRA_HOST_PROGRAM, "--store", store, "--user", "ana", "--version-text", "1"},
        {.environment = env, .timeout = std::chrono::minutes(2)});
    EXPECT_EQ(o.exit, 0) << o.out << o.err;
}

}  // namespace
}  // namespace desktoptest
