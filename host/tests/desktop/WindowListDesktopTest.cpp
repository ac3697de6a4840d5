// The frame's "Ventana" menu on a real desktop: opened with Alt+V, its
// numbered entries chosen by their digits bring the suite's windows to the
// front, the menu and a procedure's window alike. (Openbox minimises a
// transient window with its frame and restores them together, so a window
// minimised alone is tried offscreen, in the driven tests.)

#include <gtest/gtest.h>

#include "DesktopHost.h"

namespace desktoptest {
namespace {

constexpr const char* kProcedureTitle = "Tpol:Config";
// The menu's layout, in its units, and its search entry's square.
constexpr int kMenuWidth = 199, kMenuHeight = 324;
constexpr int kEntryX = 12, kEntryY = 24;
// A point of the frame's work area that no suite window covers.
constexpr int kFrameSpotX = 700, kFrameSpotY = 300;

class WindowListOnTheDesktop : public DesktopHost {
  protected:
    // The host with its menu, and "De Archivos del Sistema" started from it
    // by a search and Enter.
    void startAProcedure() {
        ASSERT_TRUE(startHost(WindowManager::Openbox));
        ASSERT_TRUE(user().waitForWindow(kMenuTitle, menu_, kWindowWait));
        Rect menu;
        ASSERT_TRUE(testsupport::pollFor(kWindowWait, "the menu on screen", [&] {
            menu = user().geometry(menu_);
            return menu.width > 0;
        }));
        user().click(menu_, kEntryX * menu.width / kMenuWidth, kEntryY * menu.height / kMenuHeight);
        user().type("sistema");
        user().key("Return");
        user().key("Return");
        ASSERT_TRUE(user().waitForWindow(kProcedureTitle, procedure_, kWindowWait));
    }

    // The window list's entry with this digit, from the frame, by the keys.
    void choose(const char* digit) const {
        user().click(frame(), kFrameSpotX, kFrameSpotY);
        user().key("alt+v");
        user().key(digit);
    }

    ::testing::AssertionResult activeIs(XWindow window, const char* what) const {
        return testsupport::pollFor(kWindowWait, what,
                                    [&] { return user().activeWindow() == window; });
    }

    XWindow menu_ = 0, procedure_ = 0;
};

TEST_F(WindowListOnTheDesktop, EachEntryBringsItsWindowToTheFront) {
    startAProcedure();
    choose("1");
    EXPECT_TRUE(activeIs(menu_, "the menu active"));
    choose("2");
    EXPECT_TRUE(activeIs(procedure_, "the procedure's window active"));
}

}  // namespace
}  // namespace desktoptest
