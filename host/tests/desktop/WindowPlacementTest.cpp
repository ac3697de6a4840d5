// Where the suite's windows appear on a real desktop, and how they stay
// with the frame: transient for it, inside its work area below its menu bar
// and tool bar, cascaded, raised and activated when the frame asks.

#include <gtest/gtest.h>

#include <algorithm>

#include "DesktopHost.h"

namespace desktoptest {
namespace {

// The frame's menu bar and tool bar together are at least this tall, and
// its status bar at least this.
constexpr int kBars = 40, kStatusBar = 18;
// The menu's layout, in its units: the window, and the hide button's centre.
constexpr int kMenuWidth = 199, kMenuHeight = 324;
constexpr int kHideX = 140 + 53 / 2, kHideY = 36 + 17 / 2;
// A point of the frame's work area that no suite window covers.
constexpr int kFrameSpotX = 700, kFrameSpotY = 300;

class WindowPlacement : public DesktopHost {
  protected:
    ::testing::AssertionResult openMenus(WindowManager manager, std::size_t count) {
        if (auto up = startHost(manager); !up) return up;
        for (std::size_t open = 1; open < count; ++open) {
            if (auto shown = user().waitForWindows(kMenuTitle, open, menus_, kWindowWait); !shown)
                return shown;
            user().click(frame(), kFrameSpotX, kFrameSpotY);
            user().key("ctrl+p");
        }
        return user().waitForWindows(kMenuTitle, count, menus_, kWindowWait);
    }

    // The frame's Ventana menu, by its keys: 'm' for "Mostrar menú", 't' for
    // "Traer menú".
    void windowMenu(const char* letter) const {
        user().click(frame(), kFrameSpotX, kFrameSpotY);
        user().key("alt+v");
        user().key(letter);
    }

    // Waits until the menus are `count` again, one of them active: a menu
    // that comes to float is a new window on the screen.
    ::testing::AssertionResult menusBack(std::size_t count) {
        return testsupport::pollFor(kWindowWait, "the menu(s) back, one of them active", [&] {
            menus_ = user().windowsTitled(kMenuTitle);
            const auto active = user().activeWindow();
            return menus_.size() == count &&
                   std::find(menus_.begin(), menus_.end(), active) != menus_.end();
        });
    }

    void expectInsideTheWorkArea(XWindow window) const {
        const Rect work = user().geometry(frame());
        const Rect shown = user().geometry(window);
        EXPECT_TRUE(work.contains(shown)) << "the window at " << shown << ", the frame at " << work;
        EXPECT_GE(shown.y, work.y + kBars) << "the window covers the frame's bars";
        EXPECT_LE(shown.bottom(), work.bottom() - kStatusBar)
            << "the window covers the frame's status bar";
    }

    std::vector<XWindow> menus_;
};

TEST_F(WindowPlacement, TheMenuIsTransientForTheFrameAndOpensInsideItsWorkArea) {
    ASSERT_TRUE(openMenus(WindowManager::Openbox, 1));
    EXPECT_EQ(user().transientFor(menus_[0]), frame());
    expectInsideTheWorkArea(menus_[0]);
}

TEST_F(WindowPlacement, ALaterMenuOpensCascadedFromTheOneBefore) {
    ASSERT_TRUE(openMenus(WindowManager::Openbox, 2));
    const Rect first = user().geometry(menus_[0]), second = user().geometry(menus_[1]);
    EXPECT_GT(second.x, first.x);
    EXPECT_GT(second.y, first.y);
    expectInsideTheWorkArea(menus_[1]);
}

TEST_F(WindowPlacement, AClickOnTheFrameLeavesTheMenuAboveIt) {
    ASSERT_TRUE(openMenus(WindowManager::Openbox, 1));
    user().click(frame(), kFrameSpotX, kFrameSpotY);
    ASSERT_TRUE(testsupport::pollFor(kWindowWait, "the frame to be active",
                                     [&] { return user().activeWindow() == frame(); }));
    const auto order = user().stacking();
    const auto frameAt = std::find(order.begin(), order.end(), frame());
    const auto menuAt = std::find(order.begin(), order.end(), menus_[0]);
    ASSERT_NE(menuAt, order.end());
    EXPECT_GT(menuAt, frameAt) << "the frame buried the menu";
}

TEST_F(WindowPlacement, MostrarMenuActivatesTheMenu) {
    ASSERT_TRUE(openMenus(WindowManager::Openbox, 1));
    windowMenu("m");
    EXPECT_TRUE(testsupport::pollFor(kWindowWait, "the menu to be active",
                                     [&] { return user().activeWindow() == menus_[0]; }));
}

TEST_F(WindowPlacement, TraerMenuFloatsTheMenuInsideTheFrame) {
    ASSERT_TRUE(openMenus(WindowManager::Openbox, 1));
    windowMenu("t");
    ASSERT_TRUE(menusBack(1));
    EXPECT_EQ(user().transientFor(menus_[0]), frame());
    expectInsideTheWorkArea(menus_[0]);
}

TEST_F(WindowPlacement, TraerMenuFloatsAHiddenMenuInsideTheFrame) {
    ASSERT_TRUE(openMenus(WindowManager::Openbox, 1));
    const Rect menu = user().geometry(menus_[0]);
    user().click(menus_[0], kHideX * menu.width / kMenuWidth, kHideY * menu.height / kMenuHeight);
    ASSERT_TRUE(testsupport::pollFor(kWindowWait, "the menu to hide",
                                     [&] { return user().windowsTitled(kMenuTitle).empty(); }));
    windowMenu("t");
    ASSERT_TRUE(menusBack(1));
    EXPECT_EQ(user().transientFor(menus_[0]), frame());
    expectInsideTheWorkArea(menus_[0]);
}

TEST_F(WindowPlacement, WithoutAWindowManagerTraerMenuKeepsEachMenuInTheFrame) {
    ASSERT_TRUE(openMenus(WindowManager::None, 2));
    windowMenu("t");
    ASSERT_TRUE(menusBack(2));
    const Rect first = user().geometry(menus_[0]), second = user().geometry(menus_[1]);
    EXPECT_NE(first.x, second.x) << "the menus are stacked at " << first;
    expectInsideTheWorkArea(menus_[0]);
    expectInsideTheWorkArea(menus_[1]);
}

TEST_F(WindowPlacement, TheSecurityDefinitionOpensTransientInsideTheFrame) {
    const std::string store = path("store.sqlite").string();
    fillStore(store);
    ASSERT_TRUE(startHost(WindowManager::Openbox,
                          {"--store", store, "--user", "ana", "--version-text", "1"}));
    ASSERT_TRUE(user().waitForWindows(kMenuTitle, 1, menus_, kWindowWait));
    const Rect menu = user().geometry(menus_[0]);
    user().click(menus_[0], menu.width / 2, menu.height * 3 / 4);
    user().key("alt+F12");
    // The question, answered with its "&Sí".
    ASSERT_TRUE(testsupport::pollFor(kWindowWait, "the question", [&] {
        return !user().windowsTitled("TEZRA VERSION 1").empty();
    }));
    user().key("alt+s");
    XWindow definition = 0;
    ASSERT_TRUE(user().waitForWindow("Seguridad de Tezra:TreeApp", definition, kWindowWait));
    EXPECT_EQ(user().transientFor(definition), frame());
    expectInsideTheWorkArea(definition);
}

TEST_F(WindowPlacement, CtrlQFromTheFrameEndsTheHostAndTheSuite) {
    ASSERT_TRUE(openMenus(WindowManager::Openbox, 1));
    user().click(frame(), kFrameSpotX, kFrameSpotY);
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
