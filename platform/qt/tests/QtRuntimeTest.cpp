// The backend with the real runtime: the window's owner thread runs its event
// loop while the person acts on the GUI thread, or the GUI thread owns the
// window itself and its wait pumps Qt.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "QtFixture.h"
#include "testsupport/TimedWait.h"

namespace sample {
namespace {

constexpr int kRun = rt::kFirstUserEvent + 500;   // run the queued work
constexpr int kStop = rt::kFirstUserEvent + 501;  // end the loop

// The sample window on a thread of its own, in a loop that records every
// event that reaches it.
class OwnerThread {
  public:
    OwnerThread() : thread_([this] { loop(); }) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(testsupport::waitFor(changed_, lock, std::chrono::seconds(10),
                                         "the sample window to open", [&] { return id_ != 0; }));
    }
    ~OwnerThread() {
        rt::post(id_, rt::Event::user(kStop));
        thread_.join();
    }

    rt::WindowId id() const { return id_; }

    // Runs `work` on the owner thread between two events and waits for it,
    // keeping the GUI thread's events going meanwhile. Everything the person
    // did before was posted earlier, so it has reached the window by then.
    bool run(std::function<void(rt::Window&)> work) {
        bool done = false;
        {
            std::lock_guard lock(mutex_);
            work_.push_back([&, work = std::move(work)] {
                work(*window_);
                std::lock_guard l(mutex_);
                done = true;
            });
        }
        rt::post(id_, rt::Event::user(kRun));
        return QTest::qWaitFor([&] {
            std::lock_guard lock(mutex_);
            return done;
        });
    }

    // The events the loop has received, taken.
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }

    rt::Queue<Row> rows;  // owner thread only
    char find[255];
    std::uint8_t exact = 0;

  private:
    void loop() {
        rt::Window window(treeWindow());
        fillRows(rows);
        std::memset(find, ' ', sizeof find);
        window.bindQueue(LIST1, rows, sizeof(Row::TEXTO));
        window.bindQueue(LIST2, rows, sizeof(Row::TEXTO));
        window.bindText(LOC_FIND, find, sizeof find);
        window.bindByte(LOC_EXACT, &exact);
        window.open();
        window.setTitle("Politicas");
        window.registerAlertKey(rt::keys::AltF12);
        {
            std::lock_guard lock(mutex_);
            window_ = &window;
            id_ = window.id();
        }
        changed_.notify_all();
        for (;;) {
            const rt::Event e = window.waitEvent();
            if (e.kind == rt::EventKind::User && e.number == kStop) break;
            if (e.kind == rt::EventKind::User && e.number == kRun) {
                std::deque<std::function<void()>> work;
                {
                    std::lock_guard lock(mutex_);
                    work.swap(work_);
                }
                for (auto& w : work) w();
                continue;
            }
            std::lock_guard lock(mutex_);
            events_.push_back(describe(e));
        }
        window.close();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    rt::Window* window_ = nullptr;
    rt::WindowId id_ = 0;
    std::deque<std::function<void()>> work_;
    std::vector<std::string> events_;
    std::thread thread_;  // last: it starts once the rest is built
};

class QtRuntimeTest : public ::testing::Test {
  protected:
    QtRuntimeTest() {
        EXPECT_TRUE(writeImages(images.path()));
        backend.setImageFolder(images.path());
        rt::setBackend(&backend);
    }
    ~QtRuntimeTest() override { rt::setBackend(nullptr); }

    template <class W>
    W* control(const OwnerThread& owner, int number) {
        return qobject_cast<W*>(backend.control(owner.id(), number));
    }
    // Waits until the window is on screen.
    bool shown(const OwnerThread& owner) {
        return QTest::qWaitFor([&] {
                   QWidget* f = backend.frameOf(owner.id());
                   return f && f->isVisible();
               }) &&
               QTest::qWaitForWindowExposed(backend.frameOf(owner.id())->window());
    }

    QTemporaryDir images;
    rt::QtBackend backend;
};

TEST_F(QtRuntimeTest, AClickOnAnExpandBoxWritesTheLevelBackAndIsNoOtherEvent) {
    OwnerThread owner;
    ASSERT_TRUE(shown(owner));
    auto* tree = control<QTreeView>(owner, LIST1);
    const QRect r = tree->visualRect(tree->model()->index(0, 0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() - tree->indentation() / 2, r.center().y()));
    std::int32_t level = 0;
    int shownRows = 0;
    ASSERT_TRUE(owner.run([&](rt::Window& w) {
        level = owner.rows.row(1).LEVEL;
        shownRows = static_cast<int>(w.lastSnapshot()->control(LIST1)->rows.size());
    }));
    EXPECT_EQ(level, 1);
    EXPECT_EQ(shownRows, 15);
    EXPECT_EQ(owner.events(), std::vector<std::string>{});
    // The redisplayed rows: the top row and its four folders.
    int visible = 0;
    for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
        ++visible;
    EXPECT_EQ(visible, 5);
}

TEST_F(QtRuntimeTest, TypedTextReachesTheWindowAndItsVariableWhenConfirmed) {
    OwnerThread owner;
    ASSERT_TRUE(shown(owner));
    auto* entry = control<QLineEdit>(owner, LOC_FIND);
    type(entry, QStringLiteral("Compañ"));
    std::string before, updated;
    ASSERT_TRUE(owner.run([&](rt::Window& w) {
        before = std::string(owner.find, 6);
        w.update();  // what a handler's Update does
        updated = std::string(owner.find, 7);
    }));
    EXPECT_EQ(before, "      ");
    EXPECT_EQ(updated, rt::fromUtf8("Compañ "));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(owner.run([](rt::Window&) {}));
    EXPECT_EQ(owner.events(), std::vector<std::string>{"Accepted 6 text=Compañ"});
    EXPECT_EQ(entry->text(), QStringLiteral("Compañ"));
}

TEST_F(QtRuntimeTest, ChoicesAndTicksReachTheWindow) {
    OwnerThread owner;
    ASSERT_TRUE(shown(owner));
    ASSERT_TRUE(owner.run([&](rt::Window& w) {
        setAllExpanded(owner.rows, true);
        w.display();
    }));
    auto* tree = control<QTreeView>(owner, LIST1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tree->indexBelow(tree->model()->index(0, 0)).isValid(); }));
    QModelIndex row = tree->model()->index(0, 0);
    for (int i = 1; i < 8; ++i) row = tree->indexBelow(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    QTest::mouseClick(control<QCheckBox>(owner, LOC_EXACT), Qt::LeftButton, {}, QPoint(6, 6));
    int selected = 0, exact = -1;
    ASSERT_TRUE(owner.run([&](rt::Window& w) {
        selected = w.selected(LIST1);
        exact = owner.exact;
    }));
    EXPECT_EQ(owner.events(),
              (std::vector<std::string>{"NewSelection 1 row=8", "Accepted 5 value=1"}));
    EXPECT_EQ(selected, 8);
    EXPECT_EQ(exact, 1);
}

TEST_F(QtRuntimeTest, AnAlertKeyArrivesOnlyWhenTheWindowRegisteredIt) {
    OwnerThread owner;
    ASSERT_TRUE(shown(owner));
    QWidget* button = backend.control(owner.id(), BUTTON7);
    QTest::keyClick(button, Qt::Key_F11, Qt::AltModifier);  // not registered
    QTest::keyClick(button, Qt::Key_F12, Qt::AltModifier);
    ASSERT_TRUE(owner.run([](rt::Window&) {}));
    EXPECT_EQ(owner.events(), std::vector<std::string>{"AlertKey key=AltF12"});
}

// The drop-down list's handler presses the double-click key and posts the
// tree's accepted event itself: the key must not make a second one.
TEST_F(QtRuntimeTest, AKeyThatTheProgramPressesIsNoSecondAcceptedEvent) {
    OwnerThread owner;
    ASSERT_TRUE(shown(owner));
    ASSERT_TRUE(owner.run([](rt::Window& w) {
        w.select(LIST1, 1);
        w.pressKey(rt::keys::kMouseLeft2);
        w.post(rt::Event::accepted(LIST1));
    }));
    ASSERT_TRUE(owner.run([](rt::Window&) {}));
    EXPECT_EQ(owner.events(), std::vector<std::string>{"Accepted 1"});
}

TEST_F(QtRuntimeTest, ChangesTheOwnerMakesShowAndComeBackAsNothing) {
    OwnerThread owner;
    ASSERT_TRUE(shown(owner));
    control<QLineEdit>(owner, LOC_FIND)->setFocus();
    ASSERT_TRUE(owner.run([&](rt::Window& w) {
        setAllExpanded(owner.rows, true);
        w.select(LIST1, 8);
        w.select(LIST2, 8);
        std::memcpy(owner.find, "Registro", 8);
        owner.exact = 1;
        w.setControlHidden(BUTTON3, true);
        w.display();
    }));
    auto* tree = control<QTreeView>(owner, LIST1);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return control<QLineEdit>(owner, LOC_FIND)->text() == u"Registro" &&
               control<QCheckBox>(owner, LOC_EXACT)->isChecked() &&
               control<QPushButton>(owner, BUTTON3)->isHidden() &&
               tree->currentIndex().data().toString() == u"De Archivos del Sistema";
    }));
    ASSERT_TRUE(owner.run([](rt::Window&) {}));
    EXPECT_EQ(owner.events(), std::vector<std::string>{});
}

TEST_F(QtRuntimeTest, ClosingTheWindowAsksItsOwner) {
    OwnerThread owner;
    ASSERT_TRUE(shown(owner));
    backend.frameOf(owner.id())->close();
    ASSERT_TRUE(owner.run([](rt::Window&) {}));
    EXPECT_EQ(owner.events(), std::vector<std::string>{"CloseWindow"});
}

// A host that runs the window on its GUI thread: waiting for an event pumps
// Qt, and a post from another thread wakes it.
TEST_F(QtRuntimeTest, TheGuiThreadCanOwnTheWindowAndStillBeWoken) {
    rt::Window window(treeWindow());
    window.open();
    window.publish();
    QPushButton* button = qobject_cast<QPushButton*>(backend.control(window.id(), BUTTON8));
    ASSERT_TRUE(button);
    // Should nothing arrive, this event ends the wait and fails the test.
    const rt::WindowId id = window.id();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [id] { rt::post(id, rt::Event::user(kStop)); });
    guard.start(5000);

    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    EXPECT_EQ(describe(window.waitEvent()), "Accepted 8");

    std::thread other([id] { rt::post(id, rt::Event::user(99999)); });
    EXPECT_EQ(describe(window.waitEvent()), "User 99999");
    other.join();
}

}  // namespace
}  // namespace sample
