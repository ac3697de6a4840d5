// The tree menu on its own thread, drawn by the Qt backend on this (the GUI)
// thread, used with the mouse and keyboard through QTest.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <mutex>
#include <thread>

#include "TreeMenuWindow.h"
#include "kvor.h"
#include "module/ModuleState.h"
#include "qt/QtBackend.h"
#include "runtime/Thread.h"
#include "runtime/Window.h"
#include "testing/Fakes.h"
#include "tezra.h"
#include "tezra_protocol.h"

namespace {

// The Qt backend, noting which windows open.
class WatchedBackend : public rt::QtBackend {
  public:
    // The id is noted before the base class is called, so first() can name a window whose frame
    // may not exist yet; openMenu therefore tests frameOf as well.
    void windowOpened(const rt::Window& window) override {
        {
            // The inner scope releases the mutex before the base class call, so a reader in
            // first() or lastSnapshot() never waits for the drawing work.
            std::lock_guard lock(mutex);
            opened.push_back(window.id());
        }
        rt::QtBackend::windowOpened(window);
    }
    // The snapshot is stored before the base class receives it, so lastSnapshot() can be ahead of
    // the widgets. Tests that check both wait for the widgets separately.
    void snapshotPublished(const rt::SnapshotPtr& snapshot) override {
        {
            std::lock_guard lock(mutex);
            last = snapshot;
        }
        rt::QtBackend::snapshotPublished(snapshot);
    }
    // Returns 0 while no window has opened, which openMenu reads as "keep waiting".
    rt::WindowId first() {
        std::lock_guard lock(mutex);
        return opened.empty() ? 0 : opened.front();
    }
    // Null until the first snapshot is published. Two calls can return different snapshots, so a
    // condition that tests and then reads one should keep it in a local.
    rt::SnapshotPtr lastSnapshot() {
        std::lock_guard lock(mutex);
        return last;
    }
    // Guards opened and last, which the callbacks write and the test reads while the menu runs on
    // its own thread.
    std::mutex mutex;
    std::vector<rt::WindowId> opened;
    rt::SnapshotPtr last;
};

void setText(int global, std::string_view text) {
    KVOR_SetText(global, text.data(), text.size());
}

// The test body runs on the GUI thread and the menu on another, so the effect of a click or key
// arrives later. QTest::qWaitFor processes Qt events while it polls; a plain sleep here would keep
// the widgets from being updated.
class TreeMenuQt : public ::testing::Test {
  protected:
    void SetUp() override {
        module::load();
        fakes::reset();
        setText(KOB_APLICACION, "APP");
        setText(KOB_USUARIO, "usuario");
        setText(KOB_GRUPO, "G1");
        backend.setImageFolder(QStringLiteral(TEZRA_IMAGE_FOLDER));
        rt::setBackend(&backend);
        // Empties the queue of notifications left by an earlier test, so that a test waiting for
        // one sees only its own.
        while (rt::takeNotification()) {
        }
    }
    void TearDown() override {
        // menuThread is still 0 when no menu was started, and then there is nothing to close.
        if (menuThread) rt::postToThread(menuThread, rt::Event::close());
        // The menu thread must end before the backend is detached, because the backend is a member
        // of this fixture and is destroyed with it. The wait also keeps the GUI thread processing
        // events while the menu closes.
        EXPECT_TRUE(QTest::qWaitFor([] { return rt::runningThreads() == 0; }, 10000));
        rt::setBackend(nullptr);
        module::unload();
    }

    // Starts the menu and waits until its first frame is on screen.
    void openMenu() {
        menuThread = rt::startThread(TEZRA_TREEAPP, 25000, "TEZRA_TREEAPP");
        ASSERT_NE(menuThread, 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The order matters: the id is 0 until a window opens, and the frame is tested for
                // null before its visibility is read.
                id = backend.first();
                return id && backend.frameOf(id) && backend.frameOf(id)->isVisible();
            },
            10000));
        // The cast gives null both for a missing control and for one of another widget type, so
        // the assertions below cover both.
        tree = qobject_cast<QTreeView*>(backend.control(id, LIST1));
        entry = qobject_cast<QLineEdit*>(backend.control(id, LOC_FIND));
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(entry, nullptr);
    }

    QWidget* control(int number) const { return backend.control(id, number); }

    // Searches the model, not the view, so it also finds rows inside closed folders. It returns
    // the first exact match, or an invalid index when there is none.
    QModelIndex rowCaptioned(const QString& caption) const {
        const auto found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                caption, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.front();
    }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // The row must be on view, since a row inside a closed folder has no rectangle to click. The
    // position is in viewport coordinates, so the click goes to the viewport and not to the tree
    // itself. With twice set, an ordinary click comes before the double-click.
    void clickRow(const QString& caption, bool twice = false) {
        const QModelIndex row = rowCaptioned(caption);
        ASSERT_TRUE(row.isValid()) << caption.toStdString();
        const QPoint at = tree->visualRect(row).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        if (twice) QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    // indexBelow steps to the next displayed row and skips the contents of closed folders: a
    // closed root counts 1, the fully opened menu 15, an empty model 0.
    int visibleRows() const {
        int n = 0;
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) ++n;
        return n;
    }
    // Tests whether a recorded call begins with the given text; rfind from position 0 can match
    // only at the start, so whatever follows the name does not matter.
    bool called(const std::string& start) const {
        for (const auto& l : fakes::calls().lines())
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }

    WatchedBackend backend;
    rt::ThreadNumber menuThread = 0;
    rt::WindowId id = 0;
    QTreeView* tree = nullptr;
    QLineEdit* entry = nullptr;
};

TEST_F(TreeMenuQt, OpensCollapsedWithItsTitleAndGeometry) {
    openMenu();
    EXPECT_EQ(backend.frameOf(id)->windowTitle(), QStringLiteral("Politicas"));
    EXPECT_EQ(visibleRows(), 1);
    // The tree list is 247 units high and the button above it 14: their
    // pixel heights keep that proportion (each rounded to whole pixels), and
    // the list starts one unit above the button's lower edge.
    const double ratio = double(tree->height()) / control(BUTTON4)->height();
    // 247 / 14 is about 17.6. The tolerance absorbs the rounding: a list of 494 pixels over a
    // button of 27 instead of 28 gives 18.3, which still passes.
    EXPECT_NEAR(ratio, 247.0 / 14.0, 1.0);
    const QRect button = control(BUTTON4)->geometry(), list = tree->geometry();
    // Top plus height is used because QRect::bottom() lies one pixel higher.
    const int buttonFoot = button.top() + button.height();
    EXPECT_LT(button.top(), list.top());
    EXPECT_LT(list.top(), buttonFoot);
    // Limits the overlap to a quarter of the button: with a 28 pixel button at 0, the list must
    // start between 21 and 28, and one unit of overlap puts it at 26.
    EXPECT_GT(list.top(), buttonFoot - button.height() / 4);
}

TEST_F(TreeMenuQt, ExpandingChoosingAndStartingARow) {
    openMenu();
    click(control(BUTTON7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleRows() == 15; }, 5000));
    clickRow(QStringLiteral("De Archivos del Sistema"));
    // The caption reaches the entry only after the menu thread has handled the click, so this wait
    // also shows that the row was accepted before it is started below.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return entry->text() == QStringLiteral("De Archivos del Sistema"); }, 5000));
    EXPECT_EQ(tree->currentIndex(), rowCaptioned(QStringLiteral("De Archivos del Sistema")));
    clickRow(QStringLiteral("De Archivos del Sistema"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return called("TPOL_CONFIG"); }, 5000));
}

// A folder opens and closes on a double-click and on Enter, and the
// redisplay of the accepted event that follows keeps it so; the first click
// on the fresh menu is heard too.
TEST_F(TreeMenuQt, AFolderOpensAndClosesOnDoubleClickAndEnter) {
    openMenu();
    clickRow(QStringLiteral("Politicas"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry->text() == QStringLiteral("Politicas"); }, 5000))
        << "the first click was not heard";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto s = backend.lastSnapshot();
            // The count comes first because at() throws for a property the snapshot does not hold.
            return s && s->properties.count(kListPropertyCode) &&
                   s->properties.at(kListPropertyCode) == 10;
        },
        5000))
        << "the accepted event was not handled";
    // The sign of level tells whether a folder is open: 1 here, and -1 once Enter has closed it.
    EXPECT_EQ(backend.lastSnapshot()->control(LIST1)->rows[0].level, 1);
    // Five rows, not 15: opening the root leaves the folders below it closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleRows() == 5; }, 5000));

    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return backend.lastSnapshot()->control(LIST1)->rows[0].level == -1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleRows() == 1; }, 5000));
}

// With "Exactamente" ticked, a folder chosen in the drop-down list is shown
// with every row open; the double-click key pressed then closes nothing.
TEST_F(TreeMenuQt, TheDropDownListsDoubleClickKeyClosesNoFolder) {
    openMenu();
    auto* exact = qobject_cast<QCheckBox*>(control(LOC_EXACT));
    click(exact);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exact->isChecked(); }, 5000));
    auto* drop = qobject_cast<QComboBox*>(control(LIST2));
    drop->showPopup();
    QAbstractItemView* view = drop->view();
    // The list opens in a window of its own, which must be on screen before its row rectangles can
    // be used for a click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QRect registro = view->visualRect(view->model()->index(6, 0));  // row 7, a folder
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, registro.center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto s = backend.lastSnapshot();
            return s && s->properties.count(kListPropertyCode) &&
                   s->properties.at(kListPropertyCode) == 10;
        },
        5000))
        << "the posted accepted event was not handled";
    EXPECT_GT(backend.lastSnapshot()->control(LIST1)->rows[6].level, 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return visibleRows() == 15 &&
                   tree->currentIndex().data().toString() == QStringLiteral("Registro");
        },
        5000));
}

TEST_F(TreeMenuQt, SearchingFromTheEntry) {
    openMenu();
    clickRow(QStringLiteral("Politicas"));
    entry->setFocus();
    // Selecting everything makes the typed text replace the caption that the click may have put
    // there.
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("ayuda"));
    QTest::keyClick(entry, Qt::Key_Return);
    // The capital letter proves that the search ran: the typed text was "ayuda", so only the
    // caption of the row found can satisfy this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry->text() == QStringLiteral("Ayuda"); }, 5000));
    EXPECT_EQ(tree->currentIndex(), rowCaptioned(QStringLiteral("Ayuda")));
}

TEST_F(TreeMenuQt, ExactamenteMatchesWholeCaptionsAndStartsNothing) {
    openMenu();
    auto* exact = qobject_cast<QCheckBox*>(control(LOC_EXACT));
    ASSERT_NE(exact, nullptr);
    click(exact);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exact->isChecked(); }, 5000));
    // Search in exact mode: only the whole caption matches.
    entry->setFocus();
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("Base del Conocimiento"));
    QTest::keyClick(entry, Qt::Key_Return);
    // Waits on the tree because the entry already holds this very text from the typing and could
    // not show that the search is finished.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return tree->currentIndex() == rowCaptioned(QStringLiteral("Base del Conocimiento"));
        },
        5000));
    EXPECT_FALSE(called("QUV_WINMNUCATLOGA"));
}

TEST_F(TreeMenuQt, GuardedControlsAreHiddenOrDisabled) {
    // The answers are set before openMenu so that they are in place when the menu starts. "1 "
    // hides a button and "1D" leaves it visible but disabled; BUTTON8 has no answer of its own and
    // stays enabled.
    fakes::koblibAnswers().procedureSecurity = "1";
    fakes::koblibAnswers().controlSecurityFor["?Button4"] = "1 ";
    fakes::koblibAnswers().controlSecurityFor["?Button7"] = "1D";
    openMenu();
    EXPECT_FALSE(control(BUTTON4)->isVisible());
    EXPECT_TRUE(control(BUTTON7)->isVisible());
    EXPECT_FALSE(control(BUTTON7)->isEnabled());
    EXPECT_TRUE(control(BUTTON8)->isEnabled());
}

TEST_F(TreeMenuQt, AltF12AsksAndYesDefinesTheSecurity) {
    openMenu();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F12, Qt::AltModifier);
    QMessageBox* box = nullptr;
    // The question appears only after the menu thread has handled the key, so the box is looked
    // for until it is the active modal widget.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box != nullptr;
        },
        5000));
    EXPECT_TRUE(box->text().contains(QStringLiteral("Define Seguridad en TEZRA")));
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    ASSERT_NE(yes, nullptr);
    click(yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes::securityDefinitions().empty(); }, 5000));
    EXPECT_EQ(fakes::securityDefinitions()[0].controls.size(), 5u);
}

TEST_F(TreeMenuQt, HiddenWithTheIconButtonAndBroughtBackFromAnotherThread) {
    openMenu();
    click(control(BUTTON3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend.frameOf(id)->isVisible(); }, 5000));
    std::optional<rt::Notification> note;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Takes everything queued and keeps the last notification with the wanted code; others
            // are dropped.
            while (auto n = rt::takeNotification())
                if (n->code == tezra::kMenuHiddenNotification) note = n;
            return note.has_value();
        },
        5000));
    EXPECT_EQ(note->parameter, 0);
    // Posts from a thread that is neither the GUI's nor the menu's. It is joined at once, since
    // destroying a joinable std::thread ends the program.
    std::thread other(
        [&] { rt::postToThread(menuThread, rt::Event::user(tezra::kShowMenuEvent)); });
    other.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.frameOf(id)->isVisible(); }, 5000));
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. A value already
    // set is kept, so the tests can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
