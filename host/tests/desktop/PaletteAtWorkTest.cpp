// A person going to a procedure by its name on a real desktop: the
// palette's key works with the focus in the menu's search entry, the
// palette lists what is typed, Enter starts the row found and Escape closes.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <string>

#include "DesktopHost.h"

namespace desktoptest {
namespace {

constexpr const char* kPaletteTitle = "Ir a procedimiento";
// The menu's search entry, in the menu's layout units of a 199 x 324 window.
constexpr double kEntryX = 12.0 / 199, kEntryY = 24.0 / 324;

class PaletteAtWork : public DesktopHost {
  protected:
    // The host's menu up, the focus put in its search entry, then the
    // palette's key.
    void openPaletteFromTheMenusEntry() {
        ASSERT_TRUE(startHost(WindowManager::Openbox));
        XWindow menu = 0;
        ASSERT_TRUE(user().waitForWindow(kMenuTitle, menu, kWindowWait));
        Rect place;
        ASSERT_TRUE(testsupport::pollFor(kWindowWait, "the menu on screen", [&] {
            place = user().geometry(menu);
            return place.width > 0;
        }));
        user().click(menu, static_cast<int>(kEntryX * place.width),
                     static_cast<int>(kEntryY * place.height));
        user().type("abc");
        user().key("ctrl+shift+p");
        ASSERT_TRUE(user().waitForWindow(kPaletteTitle, palette_, kWindowWait));
    }

    // The palette lists a row, highlighted: its rows have come.
    ::testing::AssertionResult rowHighlighted() const {
        return testsupport::pollFor(kWindowWait, "a highlighted row in the palette", [&] {
            const Rect shown = user().geometry(palette_);
            const std::string file = path("palette.png").string();
            user().screenshot(file);
            const QImage screen(QString::fromStdString(file));
            const QColor highlight = QColor(48, 140, 198);  // the Fusion style's
            int n = 0;
            for (int y = shown.y; y < shown.bottom(); y += 2)
                for (int x = shown.x; x < shown.right(); x += 2)
                    if (screen.pixelColor(x, y) == highlight) ++n;
            return n > 500;
        });
    }

    bool journalHas(const std::string& entry, const std::string& piece) const {
        const auto lines = journal();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("\"entry\":\"" + entry + "\"") != std::string::npos &&
                   l.find(piece) != std::string::npos;
        });
    }

    XWindow palette_ = 0;
};

TEST_F(PaletteAtWork, FromTheMenusEntryGenericasAndEnterStartIt) {
    ASSERT_NO_FATAL_FAILURE(openPaletteFromTheMenusEntry());
    user().type("genericas");
    ASSERT_TRUE(rowHighlighted());
    user().key("Return");
    XWindow started = 0;
    EXPECT_TRUE(user().waitForWindow("Comun:GRBWAD", started, kWindowWait));
    EXPECT_TRUE(journalHas("START", "\"entryPoint\":\"COMUN_GRBWAD\""));
    EXPECT_TRUE(journalHas("TEZRA_STARTROW", "\"from\":\"palette\""));
    EXPECT_TRUE(user().windowsTitled(kPaletteTitle).empty()) << "the palette stayed open";
}

TEST_F(PaletteAtWork, EscapeClosesItAndStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(openPaletteFromTheMenusEntry());
    user().type("genericas");
    ASSERT_TRUE(rowHighlighted());
    user().key("Escape");
    EXPECT_TRUE(testsupport::pollFor(kWindowWait, "the palette closed",
                                     [&] { return user().windowsTitled(kPaletteTitle).empty(); }));
    EXPECT_FALSE(journalHas("TEZRA_STARTROW", ""));
}

// palette_screen_reader_check.py reads the palette through AT-SPI, in a
// D-Bus session of its own, as ScreenReaderTest reads the menu.
TEST_F(PaletteAtWork, AScreenReaderReadsAComboBoxAndHearsTheHighlightedRow) {
    ASSERT_TRUE(startDesktop(WindowManager::None));
    std::vector<std::string> env = desktop_->environment();
    env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    const auto o =
        testsupport::ChildProcess::run({"/usr/bin/dbus-run-session", "--", "/usr/bin/python3",
                                        PALETTE_SCREEN_READER_CHECK, TEZRA_HOST_PROGRAM},
                                       {.environment = env, .timeout = std::chrono::minutes(2)});
    EXPECT_EQ(o.exit, 0) << o.out << o.err;
}

}  // namespace
}  // namespace desktoptest
