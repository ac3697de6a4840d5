// A person working the menu on a real desktop: what they click is heard,
// what they type shows, what is selected can be seen and is what Enter
// starts, and the frame's keys work from the menu.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "DesktopHost.h"

namespace desktoptest {
namespace {

// The menu's layout size in its units (a quarter character across, an
// eighth down); a point of the layout is found in proportion.
constexpr double kMenuWidth = 199, kMenuHeight = 324;

// Points of the menu's layout, in its units.
struct Spot {
    double x, y;
};
constexpr Spot kFirstRow{40, 78};  // the tree's first row, right of its box
constexpr Spot kEntry{12, 24};     // the search entry's square
constexpr Spot kExactBox{182, 24};

bool dark(QColor c) {
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}
bool amber(QColor c) {
    return std::abs(c.red() - 251) < 8 && std::abs(c.green() - 170) < 8 &&
           std::abs(c.blue() - 47) < 8;
}

class MenuAtWork : public DesktopHost {
  protected:
    void openMenu() {
        ASSERT_TRUE(startHost(WindowManager::Openbox));
        ASSERT_TRUE(user().waitForWindow(kMenuTitle, menu_, kWindowWait));
        // The first frame is drawn once the tree shows; give the window its
        // place on screen first.
        ASSERT_TRUE(waitFor("the menu drawn", [&] {
            place_ = user().geometry(menu_);
            return place_.width > 0;
        }));
    }

    // In pixels of the menu's client area.
    int across(double units) const { return static_cast<int>(units * place_.width / kMenuWidth); }
    int down(double units) const { return static_cast<int>(units * place_.height / kMenuHeight); }
    void click(Spot at) const { user().click(menu_, across(at.x), down(at.y)); }

    // How many pixels of the screen along the menu's band of layout rows
    // y0..y1 and columns x0..x1 satisfy `is`.
    int count(const std::string& name, double x0, double y0, double x1, double y1,
              const std::function<bool(QColor)>& is) const {
        const std::string file = path((name + ".png").c_str()).string();
        user().screenshot(file);
        const QImage screen(QString::fromStdString(file));
        int n = 0;
        for (int y = place_.y + down(y0); y <= place_.y + down(y1); ++y)
            for (int x = place_.x + across(x0); x <= place_.x + across(x1); ++x)
                if (is(screen.pixelColor(x, y))) ++n;
        return n;
    }

    bool journalHas(const std::string& entry, const std::string& piece) const {
        const auto lines = journal();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("\"entry\":\"" + entry + "\"") != std::string::npos &&
                   l.find(piece) != std::string::npos;
        });
    }

    ::testing::AssertionResult waitFor(const char* what, const std::function<bool()>& ready) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline)
                return ::testing::AssertionFailure() << "waited in vain for " << what;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ::testing::AssertionSuccess();
    }

    // The tree's first row drawn selected, or holding the selection.
    bool amberRow() const { return count("row", 20, kFirstRow.y, 190, kFirstRow.y, amber) > 50; }

    XWindow menu_ = 0;
    Rect place_;  // the menu's client area on the screen
};

// Clicking "Politicas", the only row of a fresh menu, selects it for the
// menu too: an exact search for it then starts after it and finds nothing.
TEST_F(MenuAtWork, TheFirstClickIsHeard) {
    openMenu();
    click(kFirstRow);
    click(kExactBox);
    click(kEntry);
    user().key("ctrl+a");
    user().type("politicas ");
    user().key("Return");
    // The question that nothing after the selected row matches.
    XWindow question = 0;
    EXPECT_TRUE(user().waitForWindow("Search results", question, std::chrono::seconds(10)));
}

// The search entry shows what is typed in it, beyond its small square.
TEST_F(MenuAtWork, TypedTextShows) {
    openMenu();
    const int before = count("before", 22, 21, 150, 27, dark);
    click(kEntry);
    user().type("Grabacion de Tablas");
    EXPECT_TRUE(waitFor("the typed text on screen",
                        [&] { return count("typed", 22, 21, 150, 27, dark) > before + 40; }));
}

// A hit under a closed folder shows on the folder the tree shows, and Enter
// starts the row found.
TEST_F(MenuAtWork, AHitUnderAClosedFolderShowsAndEnterStartsIt) {
    openMenu();
    EXPECT_EQ(count("fresh", 20, kFirstRow.y, 190, kFirstRow.y, amber), 0);
    click(kEntry);
    user().type("sistema");
    user().key("Return");
    EXPECT_TRUE(waitFor("the closed folder drawn as holding the hit", [&] {
        return count("hit", 20, kFirstRow.y, 190, kFirstRow.y, amber) > 50;
    }));
    user().key("Return");
    EXPECT_TRUE(
        waitFor("the row found started", [&] { return journalHas("START", "TPOL_CONFIG"); }));
}

// A person makes the menu taller: the tree grows with it, and stays so
// when a search's hit sets its height from the window's.
TEST_F(MenuAtWork, TheTreeGrowsWithTheWindowAndASearchKeepsIt) {
    openMenu();
    const int taller = place_.height + 200;
    desktop_->tool({"/usr/bin/xdotool", "windowsize", "--sync", std::to_string(menu_),
                    std::to_string(place_.width), std::to_string(taller)});
    ASSERT_TRUE(
        waitFor("the taller menu", [&] { return user().geometry(menu_).height == taller; }));
    // Near the new lower edge, inside the tree's column.
    auto treeThere = [&](const char* name) {
        const std::string file = path(name).string();
        user().screenshot(file);
        const QImage screen(QString::fromStdString(file));
        return screen.pixelColor(place_.x + across(100), place_.y + taller - down(6)) ==
               QColor(Qt::white);
    };
    EXPECT_TRUE(waitFor("the tree down to the lower edge", [&] { return treeThere("grown.png"); }));
    click(kEntry);
    user().type("ayuda");
    user().key("Return");
    EXPECT_TRUE(waitFor("the hit", [&] { return amberRow(); }));
    EXPECT_TRUE(treeThere("searched.png")) << "the search set the tree back to its first height";
}

TEST_F(MenuAtWork, CtrlQFromTheMenusEntryEndsTheHost) {
    openMenu();
    click(kEntry);
    user().type("abc");
    user().key("ctrl+q");
    const auto o = finishHost();
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_TRUE(journalHas("TEZRA_KILL", "")) << "the suite was not shut down";
}

}  // namespace
}  // namespace desktoptest
