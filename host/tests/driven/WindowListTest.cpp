// The frame's "Ventana" menu lists the suite's open windows below its own
// entries, numbered with a digit key each, and brings the one chosen to the
// front: on a menu of its own with windows the test makes up, and on the
// real host in this process, where a hidden menu is one of them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <vector>

#include "HostFrame.h"
#include "InProcessHost.h"
#include "WindowList.h"

namespace hosttest {
namespace {

constexpr int kWaitMs = 20'000;

// The menu's entries below its last separator, as a person reads them.
struct Entry {
    QString text;
    bool enabled;

    bool operator==(const Entry&) const = default;
};

std::vector<Entry> listed(const QMenu& menu) {
    std::vector<Entry> entries;
    for (const QAction* a : menu.actions()) {
        if (a->isSeparator())
            entries.clear();
        else
            entries.push_back({a->text(), a->isEnabled()});
    }
    return entries;
}

void PrintTo(const Entry& e, std::ostream* out) {
    *out << '"' << e.text.toStdString() << '"' << (e.enabled ? "" : " (disabled)");
}

// Opens the menu as a person does, so that it is made afresh.
bool popUp(QMenu& menu) {
    menu.popup(QPoint(0, 0));
    return QTest::qWaitFor([&] { return menu.isVisible(); }, kWaitMs);
}

class WindowListOfItsOwn : public ::testing::Test {
  protected:
    WindowListOfItsOwn() {
        menu_.addAction(QStringLiteral("&Mostrar menú"));
        new WindowList(
            &menu_, [this] { return windows_; },
            [this](rt::WindowId id) { chosen_.push_back(id); });
    }

    QMenu menu_;
    std::vector<ListedWindow> windows_;
    std::vector<rt::WindowId> chosen_;
};

TEST_F(WindowListOfItsOwn, NoWindowOpenSaysSoAndOffersNothing) {
    ASSERT_TRUE(popUp(menu_));
    EXPECT_EQ(listed(menu_),
              (std::vector<Entry>{{QStringLiteral("(ninguna ventana abierta)"), false}}));
    EXPECT_EQ(menu_.actions().front()->text(), QStringLiteral("&Mostrar menú"));
}

TEST_F(WindowListOfItsOwn, TheFirstNineHaveADigitKeyAndATitlesAmpersandShows) {
    for (rt::WindowId id = 1; id <= 11; ++id)
        windows_.push_back({id, QStringLiteral("Ventana %1").arg(id)});
    windows_[1].title = QStringLiteral("Pérdidas & Ganancias");
    ASSERT_TRUE(popUp(menu_));
    const auto entries = listed(menu_);
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries[0].text, QStringLiteral("&1 Ventana 1"));
    EXPECT_EQ(entries[1].text, QStringLiteral("&2 Pérdidas && Ganancias"));
    EXPECT_EQ(entries[8].text, QStringLiteral("&9 Ventana 9"));
    EXPECT_EQ(entries[9].text, QStringLiteral("10 Ventana 10"));
    EXPECT_EQ(entries[10].text, QStringLiteral("11 Ventana 11"));
    QTest::keyClick(&menu_, Qt::Key_2);
    EXPECT_EQ(chosen_, std::vector<rt::WindowId>{2});
}

TEST_F(WindowListOfItsOwn, EachShowingListsTheWindowsOpenThen) {
    windows_ = {{7, QStringLiteral("Tpol:Config")}, {9, QStringLiteral("Comun:GRBWAD")}};
    ASSERT_TRUE(popUp(menu_));
    menu_.hide();
    windows_.erase(windows_.begin());
    ASSERT_TRUE(popUp(menu_));
    EXPECT_EQ(listed(menu_), (std::vector<Entry>{{QStringLiteral("&1 Comun:GRBWAD"), true}}));
    QTest::keyClick(&menu_, Qt::Key_1);
    EXPECT_EQ(chosen_, std::vector<rt::WindowId>{9});
}

class HostWindowList : public InProcessHost {
  protected:
    QMenu* windowMenu() const {
        for (QAction* a : user().frame()->menuBar()->actions())
            if (a->text() == QStringLiteral("&Ventana")) return a->menu();
        return nullptr;
    }
};

// With the menu hidden at each launch: the procedure's window and the
// hidden menu are both listed, and either comes back to the front, a
// minimised one restored.
TEST_F(HostWindowList, ListsTheProcedureAndTheHiddenMenuAndBringsEachBack) {
    ASSERT_TRUE(startHost({"--hide-tree"}));
    const auto menu = expandedMenu();
    ASSERT_TRUE(menu);
    HostUser& user = this->user();
    ASSERT_TRUE(user.doubleClickRow(menu->window, QStringLiteral("De Archivos del Sistema")));
    rt::WindowId procedure = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            procedure = user.windowTitled(QStringLiteral("Tpol:Config"));
            return procedure && user.frameOf(procedure)->isVisible() && user.menus().empty();
        },
        kWaitMs))
        << "the procedure's window and the menu hidden";

    QMenu* window = windowMenu();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(popUp(*window));
    EXPECT_EQ(listed(*window), (std::vector<Entry>{{QStringLiteral("&1 Politicas"), true},
                                                   {QStringLiteral("&2 Tpol:Config"), true}}));
    QTest::keyClick(window, Qt::Key_1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return user.menus().size() == 1; }, kWaitMs))
        << "the hidden menu did not come back";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activeWindow() == user.frameOf(menu->window); }, kWaitMs))
        << "the menu is not the active window";

    // Minimised alone, as some window managers let a person do.
    QWidget* shown = user.frameOf(procedure)->window();
    shown->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isMinimized(); }, kWaitMs));
    ASSERT_TRUE(popUp(*window));
    QTest::keyClick(window, Qt::Key_2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !shown->isMinimized() && QApplication::activeWindow() == shown; }, kWaitMs))
        << "the procedure's window is not restored and active";
}

}  // namespace
}  // namespace hosttest
