// What the frame's status bar says of a procedure started from the menu:
// the title of its window, as a person sees it, never its thread's number.
// The real host in this process, worked with the mouse, with the menu hidden
// at each launch.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "HostApp.h"
#include "HostHome.h"
#include "HostUser.h"
#include "Settings.h"
#include "classlib/INIClass.h"
#include "tezra_protocol.h"

namespace hosttest {
namespace {

constexpr int kWaitMs = 20'000;

class StatusBar : public HostHome {};

TEST_F(StatusBar, NamesAStartedProcedureByItsWindowsTitle) {
    const std::string store = path("store.sqlite").string();
    fillStore(store);
    INIClass ini;
    Settings settings;
    ASSERT_EQ(
        settings.parse(std::vector<std::string>{"--store", store, "--user", "ana", "--hide-tree"},
                       "", ini),
        Settings::Outcome::Run);
    HostApp host(settings, ini, fs::path(selfProgram()).parent_path().string());
    ASSERT_TRUE(host.start());
    HostUser user(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.menus().size() == 1; }, kWaitMs));
    const HostUser::Menu menu = user.menus().front();
    user.click(user.control(menu.window, BUTTON7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.visibleRows(menu.window) > 1; }, kWaitMs));
    ASSERT_TRUE(user.doubleClickRow(menu.window, QStringLiteral("De Archivos del Sistema")));

    // The procedure's window, on a thread of its own.
    QString title;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& w : host.openWindowsForTesting())
                if (const QWidget* shown = user.frameOf(w.id);
                    w.thread != menu.thread && shown && shown->isVisible())
                    title = shown->windowTitle();
            return !title.isEmpty();
        },
        kWaitMs));
    const QString expected = QStringLiteral("Menú oculto; abierto: ") + title;
    EXPECT_TRUE(QTest::qWaitFor([&] { return user.status() == expected; }, kWaitMs))
        << user.status().toStdString() << " instead of " << expected.toStdString();

    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, [&] { loop.exit(99); });
    QTimer::singleShot(0, &loop, [&] { host.stop(0); });
    EXPECT_EQ(loop.exec(), 0);
}

}  // namespace
}  // namespace hosttest
