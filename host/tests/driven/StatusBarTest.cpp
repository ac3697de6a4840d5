// What the frame's status bar says of a procedure started from the menu:
// the title of its window, as a person sees it, never its thread's number.
// The real host in this process, worked with the mouse, with the menu hidden
// at each launch.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "InProcessHost.h"

namespace hosttest {
namespace {

class StatusBar : public InProcessHost {};

TEST_F(StatusBar, NamesAStartedProcedureByItsWindowsTitle) {
    HostApp* host = startHost({"--hide-tree"});
    ASSERT_TRUE(host);
    const auto menu = expandedMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(user().doubleClickRow(menu->window, QStringLiteral("De Archivos del Sistema")));

    // The procedure's window, on a thread of its own.
    QString title;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& w : host->openWindowsForTesting())
                if (const QWidget* shown = user().frameOf(w.id);
                    w.thread != menu->thread && shown && shown->isVisible())
                    title = shown->windowTitle();
            return !title.isEmpty();
        },
        kHostWaitMs));
    const QString expected = QStringLiteral("Menú oculto; abierto: ") + title;
    EXPECT_TRUE(QTest::qWaitFor([&] { return user().status() == expected; }, kHostWaitMs))
        << user().status().toStdString() << " instead of " << expected.toStdString();
}

}  // namespace
}  // namespace hosttest
