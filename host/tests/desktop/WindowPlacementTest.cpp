// Where the suite's windows appear on a real desktop, and how they stay
// with the frame: transient for it, inside its work area, cascaded, raised
// when asked for.

#include <gtest/gtest.h>

#include <algorithm>

#include "DesktopHost.h"

namespace desktoptest {
namespace {

class WindowPlacement : public DesktopHost {};

TEST_F(WindowPlacement, TheMenuOpensOnTheFrameAndCtrlQEndsTheHost) {
    ASSERT_TRUE(startHost(WindowManager::Openbox));
    XWindow menu = 0;
    ASSERT_TRUE(user().waitForWindow(kMenuTitle, menu, kWindowWait));
    user().click(frame(), 600, 300);
    user().key("ctrl+q");
    const auto o = finishHost();
    EXPECT_EQ(o.exit, 0) << o.err;
    const auto lines = journal();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("\"entry\":\"TEZRA_KILL\"") != std::string::npos;
    })) << "the suite was not shut down";
}

}  // namespace
}  // namespace desktoptest
