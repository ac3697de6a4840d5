// Docking: at the host frame's left or top edge, or floating from it; a
// window that may not dock, or without a frame to dock in, is a window of its
// own. Hide, show and activate follow the snapshots.
#include <QDockWidget>
#include <QMainWindow>

#include "QtFixture.h"

namespace sample {
namespace {

class QtDockTest : public QtFixture {
  protected:
    QtDockTest() {
        host.resize(900, 700);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        backend.setHostFrame(&host);
    }
    ~QtDockTest() override { window.reset(); }

    QDockWidget* dock() const { return qobject_cast<QDockWidget*>(frame()); }

    QMainWindow host;
};

TEST_F(QtDockTest, DocksFloatsAndComesBackAsTheSnapshotsSay) {
    struct Case {
        const char* name;
        unsigned edges;
        rt::DockPosition docked;
        bool docks;
        Qt::DockWidgetArea area;  // when docked at an edge
        bool floating;
    };
    using P = rt::DockPosition;
    const std::vector<Case> cases{
        {"not dockable", rt::kDockNone, P::NotDocked, false, Qt::NoDockWidgetArea, false},
        {"dockable and floating", rt::kDockLeft | rt::kDockTop | rt::kDockFloat, P::Floating, true,
         Qt::NoDockWidgetArea, true},
        {"docked at the left", rt::kDockLeft | rt::kDockFloat, P::Left, true,
         Qt::LeftDockWidgetArea, false},
        {"docked at the top", rt::kDockLeft | rt::kDockTop | rt::kDockFloat, P::Top, true,
         Qt::TopDockWidgetArea, false},
        {"floating again", rt::kDockLeft | rt::kDockTop | rt::kDockFloat, P::Floating, true,
         Qt::NoDockWidgetArea, true},
        {"a window of its own again", rt::kDockNone, P::NotDocked, false, Qt::NoDockWidgetArea,
         false},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setDockable(c.edges);
        window->setDocked(c.docked);
        publish();
        ASSERT_EQ(dock() != nullptr, c.docks);
        EXPECT_TRUE(frame()->isVisible());
        EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Politicas"));
        if (!c.docks) {
            EXPECT_EQ(frame(), client());
            EXPECT_TRUE(client()->isWindow());
            continue;
        }
        EXPECT_EQ(dock()->widget(), client());
        EXPECT_EQ(dock()->isFloating(), c.floating);
        if (!c.floating) {
            EXPECT_EQ(host.dockWidgetArea(dock()), c.area);
        }
        EXPECT_EQ(dock()->features().testFlag(QDockWidget::DockWidgetFloatable),
                  (c.edges & rt::kDockFloat) != 0);
    }
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(QtDockTest, AHiddenDockedWindowComesBackInItsPlace) {
    open();
    window->setDockable(rt::kDockLeft | rt::kDockFloat);
    window->setDocked(rt::DockPosition::Left);
    publish();
    window->setHidden(true);
    publish();
    EXPECT_FALSE(dock()->isVisible());
    window->setHidden(false);
    publish();
    EXPECT_TRUE(dock()->isVisible());
    EXPECT_EQ(host.dockWidgetArea(dock()), Qt::LeftDockWidgetArea);
}

// Qt floats a dock where its edge was; the window comes to float where the
// host places it, and a window of its own becomes a dock where it stood.
TEST_F(QtDockTest, AWindowThatComesToFloatIsPlacedOverTheFrame) {
    const QPoint placed(320, 240);
    std::vector<QWidget*> asked;
    backend.setPlacement([&](QWidget* w) {
        asked.push_back(w);
        w->move(placed);
    });
    open();
    window->setHidden(true);
    window->setDockable(rt::kDockLeft | rt::kDockFloat);
    window->setDocked(rt::DockPosition::Left);
    publish();
    window->setHidden(false);
    window->setDocked(rt::DockPosition::Floating);
    publish();
    ASSERT_TRUE(dock() && dock()->isFloating());
    // Its first frame showed it as a window of its own, placed then too.
    EXPECT_EQ(asked, (std::vector<QWidget*>{client(), dock()}));
    EXPECT_EQ(dock()->pos(), placed);

    // Back to a window of its own, placed once, then a dock where it stood.
    window->setDockable(rt::kDockNone);
    publish();
    const QPoint stood = placed + QPoint(40, 30);
    frame()->move(stood);
    window->setDockable(rt::kDockLeft | rt::kDockFloat);
    window->setDocked(rt::DockPosition::Floating);
    publish();
    ASSERT_TRUE(dock() && dock()->isFloating());
    EXPECT_EQ(dock()->pos(), stood);
}

class QtActivateTest : public QtFixture {};

TEST_F(QtActivateTest, ActivatingBringsTheWindowBackToThePerson) {
    open();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activate();
    publish();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame()));
}

TEST_F(QtDockTest, ItsCloseButtonAsksTheWindowToClose) {
    open();
    window->setDockable(rt::kDockLeft | rt::kDockFloat);
    window->setDocked(rt::DockPosition::Left);
    publish();
    dock()->close();
    EXPECT_TRUE(dock()->isVisible());
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"CloseWindow"});
}

TEST(QtDockWithoutFrame, ADockableWindowWithoutAFrameIsAWindowOfItsOwn) {
    rt::QtBackend backend;
    rt::setBackend(&backend);
    {
        rt::WindowLayout layout = treeWindow();
        layout.dockable = rt::kDockLeft | rt::kDockFloat;
        layout.docked = rt::DockPosition::Floating;
        rt::Window window(layout);
        window.open();
        window.publish();
        EXPECT_EQ(backend.frameOf(window.id()), backend.clientArea(window.id()));
        EXPECT_TRUE(backend.frameOf(window.id())->isWindow());
    }
    rt::setBackend(nullptr);
}

}  // namespace
}  // namespace sample
