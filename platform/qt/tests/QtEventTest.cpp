// A person's actions become exactly the events the runtime expects, one each,
// with their data.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <chrono>
#include <cstring>

#include "QtFixture.h"

namespace sample {
namespace {

// One case of the table: `before` may be null and must leave no events behind; then `act` must
// post exactly `posted`, in that order and in the form describe() gives.
struct Action {
    const char* name;
    std::function<void(QtFixture&)> before;  // the program's side, published
    std::function<void(QtFixture&)> act;     // the person's side
    std::vector<std::string> posted;
};

// Also serves the TEST_F tests below, which have no parameter and so must not call GetParam().
// SetUp opens the window first, so a case's functions can use f.window at once.
class QtEventTest : public QtFixture, public ::testing::WithParamInterface<Action> {
  protected:
    void SetUp() override { open(); }
};

QTreeView* tree(QtFixture& f) {
    return f.control<QTreeView>(LIST1);
}

QWidget* widget(QtFixture& f, int control) {
    return f.backend.control(f.window->id(), control);
}

// The point of the n-th row the tree shows (from 1), or of its expand box.
QModelIndex shownRow(QtFixture& f, int n) {
    // Counts rows as shown, not rows of the queue: indexBelow() skips what lies in closed folders.
    // For n = 3 it steps down twice from the first row. An n past the last shown row ends in an
    // invalid index.
    QModelIndex i = tree(f)->model()->index(0, 0);
    while (--n > 0) i = tree(f)->indexBelow(i);
    return i;
}
QPoint rowPoint(QtFixture& f, int n) {
    // visualRect() is in viewport coordinates, so the clicks go to the tree's viewport() and not
    // to the tree itself.
    return tree(f)->visualRect(shownRow(f, n)).center();
}
QPoint boxPoint(QtFixture& f, int n) {
    const QRect r = tree(f)->visualRect(shownRow(f, n));
    // The box is drawn in the indentation strip just left of the row's rectangle, so half an
    // indentation back is its middle: with the row at 20 and an indentation of 20, x is 10.
    return QPoint(r.left() - tree(f)->indentation() / 2, r.center().y());
}

// A double-click as the window system delivers it: press, release, then the
// second press as a double-click, and its release.
void doubleClick(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// Opens the folders from the program's side. With nothing hidden, the n-th shown row is also row n
// of the queue, which is why a case can click at 8 and expect row=8.
void expandAll(QtFixture& f) {
    setAllExpanded(f.rows, true);
    f.publish();
}

void selectRow(QtFixture& f, int row) {
    expandAll(f);
    f.window->select(LIST1, row);
    f.publish();
}

const Action kActions[] = {
    {"click a row",
     expandAll,
     [](QtFixture& f) {
         QTest::mouseClick(tree(f)->viewport(), Qt::LeftButton, {}, rowPoint(f, 3));
     },
     {"NewSelection 1 row=3"}},
    // A focused list gets a current row from Qt that shows as selected only
    // once clicked; that first click is the person's selection too.
    {"click the row Qt made current",
     [](QtFixture& f) {
         tree(f)->setFocus(Qt::TabFocusReason);
         // Makes sure the row is current before the click; otherwise the case would only repeat an
         // ordinary click.
         ASSERT_EQ(tree(f)->currentIndex(), shownRow(f, 1));
     },
     [](QtFixture& f) {
         QTest::mouseClick(tree(f)->viewport(), Qt::LeftButton, {}, rowPoint(f, 1));
     },
     {"NewSelection 1 row=1"}},
    {"Enter where no row shows selected",
     [](QtFixture& f) { tree(f)->setFocus(Qt::TabFocusReason); },
     [](QtFixture& f) { QTest::keyClick(tree(f), Qt::Key_Return); },
     {}},
    {"click the selected row",
     [](QtFixture& f) { selectRow(f, 3); },
     [](QtFixture& f) {
         QTest::mouseClick(tree(f)->viewport(), Qt::LeftButton, {}, rowPoint(f, 3));
     },
     {}},
    {"double-click the selected row",
     [](QtFixture& f) { selectRow(f, 3); },
     [](QtFixture& f) { doubleClick(tree(f)->viewport(), rowPoint(f, 3)); },
     {"Accepted 1 row=3"}},
    {"double-click another row",
     [](QtFixture& f) { selectRow(f, 3); },
     [](QtFixture& f) { doubleClick(tree(f)->viewport(), rowPoint(f, 8)); },
     {"NewSelection 1 row=8", "Accepted 1 row=8"}},
    // A folder opens and closes as with its box, before the row is accepted.
    {"double-click a closed folder",
     nullptr,
     [](QtFixture& f) { doubleClick(tree(f)->viewport(), rowPoint(f, 1)); },
     {"NewSelection 1 row=1", "ExpandToggle 1 row=1 value=1", "Accepted 1 row=1"}},
    {"Enter on an open folder",
     [](QtFixture& f) { selectRow(f, 5); },
     [](QtFixture& f) { QTest::keyClick(tree(f), Qt::Key_Return); },
     {"ExpandToggle 1 row=5 value=0", "Accepted 1 row=5"}},
    {"Enter on the selected row",
     [](QtFixture& f) { selectRow(f, 4); },
     [](QtFixture& f) { QTest::keyClick(tree(f), Qt::Key_Return); },
     {"Accepted 1 row=4"}},
    {"arrow down",
     [](QtFixture& f) { selectRow(f, 4); },
     [](QtFixture& f) { QTest::keyClick(tree(f), Qt::Key_Down); },
     {"NewSelection 1 row=5"}},
    {"open a folder with its box",
     nullptr,
     [](QtFixture& f) {
         QTest::mouseClick(tree(f)->viewport(), Qt::LeftButton, {}, boxPoint(f, 1));
     },
     {"ExpandToggle 1 row=1 value=1"}},
    {"close a folder with its box",
     expandAll,
     [](QtFixture& f) {
         QTest::mouseClick(tree(f)->viewport(), Qt::LeftButton, {}, boxPoint(f, 5));
     },
     {"ExpandToggle 1 row=5 value=0"}},
    {"double-click a folder's box",
     nullptr,
     [](QtFixture& f) { doubleClick(tree(f)->viewport(), boxPoint(f, 1)); },
     {"ExpandToggle 1 row=1 value=1"}},
    {"type a search",
     nullptr,
     [](QtFixture& f) { QTest::keyClicks(widget(f, LOC_FIND), QStringLiteral("Reg")); },
     {"ControlData 6 text=R", "ControlData 6 text=Re", "ControlData 6 text=Reg"}},
    {"type a search and press Enter",
     nullptr,
     [](QtFixture& f) {
         // type() and not keyClicks(), because ñ is beyond ASCII. Each character posts the whole
         // text so far; Enter adds one Accepted with the final text.
         type(widget(f, LOC_FIND), QStringLiteral("Añ"));
         QTest::keyClick(widget(f, LOC_FIND), Qt::Key_Return);
     },
     {"ControlData 6 text=A", "ControlData 6 text=Añ", "Accepted 6 text=Añ"}},
    // Only Enter confirms a search: leaving or Escape runs none.
    {"leave the entry after typing",
     nullptr,
     [](QtFixture& f) {
         QWidget* find = widget(f, LOC_FIND);
         // Keys are sent straight to the widget, so it needs the focus first for Tab to have
         // something to take away.
         find->setFocus();
         QTest::keyClicks(find, QStringLiteral("x"));
         QTest::keyClick(find, Qt::Key_Tab);
     },
     {"ControlData 6 text=x"}},
    {"Escape after typing",
     [](QtFixture& f) {
         // Three characters with no terminator: the rest of the buffer is blanks from the fixture,
         // and the entry shows just "Reg".
         std::memcpy(f.find, "Reg", 3);
         f.window->display();
         f.publish();
     },
     [](QtFixture& f) {
         QWidget* find = widget(f, LOC_FIND);
         find->setFocus();
         QTest::keyClicks(find, QStringLiteral("x"));
         // Escape puts back the text the program last showed. That is a change too, so a second
         // ControlData brings the runtime back in step with the screen.
         QTest::keyClick(find, Qt::Key_Escape);
         EXPECT_EQ(qobject_cast<QLineEdit*>(find)->text(), QStringLiteral("Reg"));
         EXPECT_FALSE(find->hasFocus());
     },
     {"ControlData 6 text=Regx", "ControlData 6 text=Reg"}},
    {"tick the box",
     nullptr,
     [](QtFixture& f) {
         // Near the left end, where the tick is drawn, since the label runs past the window's edge
         // and the middle need not be visible.
         QTest::mouseClick(widget(f, LOC_EXACT), Qt::LeftButton, {}, QPoint(6, 6));
     },
     {"Accepted 5 value=1"}},
    {"untick the box",
     [](QtFixture& f) {
         // bindByte() tied this byte to the check box, so publishing it ticks the box without an
         // event; Space then unticks it.
         f.exact = 1;
         f.publish();
     },
     [](QtFixture& f) { QTest::keyClick(widget(f, LOC_EXACT), Qt::Key_Space); },
     {"Accepted 5 value=0"}},
    {"press a button",
     nullptr,
     [](QtFixture& f) { QTest::mouseClick(widget(f, BUTTON8), Qt::LeftButton); },
     {"Accepted 8"}},
    // A mnemonic presses its button as a click does, which Qt shows first
    // and completes a moment later.
    {"Alt+E",
     nullptr,
     [](QtFixture& f) {
         QTest::keyClick(f.frame(), Qt::Key_E, Qt::AltModifier);
         EXPECT_TRUE(QTest::qWaitFor([&] { return !f.events.empty(); }));
     },
     {"Accepted 7"}},
    {"Alt+D",
     nullptr,
     [](QtFixture& f) {
         QTest::keyClick(f.frame(), Qt::Key_D, Qt::AltModifier);
         EXPECT_TRUE(QTest::qWaitFor([&] { return !f.events.empty(); }));
     },
     {"Accepted 10"}},
    {"a disabled button",
     [](QtFixture& f) {
         f.window->setControlDisabled(BUTTON3, true);
         f.publish();
     },
     [](QtFixture& f) { QTest::mouseClick(widget(f, BUTTON3), Qt::LeftButton); },
     {}},
    {"choose in the drop-down list",
     nullptr,
     [](QtFixture& f) {
         auto* drop = qobject_cast<QComboBox*>(widget(f, LIST2));
         drop->showPopup();
         QAbstractItemView* view = drop->view();
         // The list opens in a window of its own; its rows have no dependable place to click until
         // that is exposed.
         ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
         // Every row is there, the folders' state notwithstanding.
         ASSERT_EQ(view->model()->rowCount(), 15);
         // Model rows count from 0 and the runtime's from 1, so index 12 is expected as row=13.
         const QRect r = view->visualRect(view->model()->index(12, 0));
         QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
     },
     {"Accepted 4 row=13"}},
    {"close the window", nullptr, [](QtFixture& f) { f.frame()->close(); }, {"CloseWindow"}},
    {"Escape in a window that is no dialog",
     nullptr,
     [](QtFixture& f) { QTest::keyClick(widget(f, BUTTON8), Qt::Key_Escape); },
     {}},
};

TEST_P(QtEventTest, PostsExactlyThePersonsEvents) {
    const Action& a = GetParam();
    if (a.before) a.before(*this);
    // Focus and shortcuts depend on an active window, so wait for it before acting.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    // takeEvents() also empties the list, so what the program did in `before` can neither pass
    // unnoticed nor mix with the person's events.
    ASSERT_TRUE(takeEvents().empty()) << "the program's changes came back";
    a.act(*this);
    EXPECT_EQ(takeEvents(), a.posted);
}

INSTANTIATE_TEST_SUITE_P(Actions, QtEventTest, ::testing::ValuesIn(kActions),
                         [](const ::testing::TestParamInfo<Action>& testCase) {
                             // Keeps letters and digits only, so "Alt+E" becomes "AltE".
                             // GoogleTest wants unique names, so two cases may not differ in
                             // punctuation or spaces alone.
                             std::string name;
                             for (const char* c = testCase.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST_F(QtEventTest, CloseAskedLeavesTheWindowUpUntilTheRuntimeClosesIt) {
    frame()->close();
    EXPECT_TRUE(frame()->isVisible());
    const rt::WindowId id = window->id();
    window->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.frameOf(id), nullptr);
}

// A window that closes on Escape, as a dialog does, asks to close when no
// control takes the key; an entry takes it to give up what was typed.
TEST_F(QtEventTest, EscapeAsksADialogToClose) {
    rt::WindowLayout dialog = treeWindow();
    dialog.closesOnEscape = true;
    dialog.resizable = false;
    // Replaces the window SetUp opened, so frame() and window->id() mean the dialog from here on.
    open(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    QWidget* findEntry = backend.control(window->id(), LOC_FIND);
    findEntry->setFocus();
    QTest::keyClick(findEntry, Qt::Key_Escape);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{});
    // A button has no use for Escape, so the key goes on to the window and asks it to close.
    QTest::keyClick(backend.control(window->id(), BUTTON8), Qt::Key_Escape);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"CloseWindow"});
}

// A person's resize of a resizable window reaches the runtime, which grows
// the tree with it; the window then keeps the person's size.
TEST_F(QtEventTest, APersonsResizeReachesTheRuntimeAndTheTreeGrowsWithTheWindow) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    QWidget* tree = backend.control(window->id(), LIST1);
    // right() and bottom() are one less than left plus width and top plus height; the same offset
    // is in both measurements, so it cancels in the comparison.
    const QSize margins =
        client()->size() - QSize(tree->geometry().right(), tree->geometry().bottom());
    const QSize bigger = client()->size() + QSize(60, 120);
    client()->resize(bigger);
    QCoreApplication::processEvents();
    ASSERT_EQ(events.size(), 1u);
    const rt::Event resized = events[0].second;
    EXPECT_EQ(resized.kind, rt::EventKind::Resized);
    events.clear();

    // The fixture caught the event, so the test hands it to the runtime itself. waitEvent() takes
    // in the resize without returning it: the first event to come back is the user event queued
    // behind it.
    window->post(resized);
    window->post(rt::Event::user(1));
    const auto next = window->waitEvent(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(next) << "no event after the resize";
    EXPECT_EQ(next->number, 1);
    // 324 and 247 are the layout's heights, in dialog units, not pixels.
    EXPECT_GT(window->height(), 324);
    EXPECT_GT(window->controlHeight(LIST1), 247);
    publish();
    EXPECT_EQ(client()->size(), bigger);
    const QSize after =
        client()->size() - QSize(tree->geometry().right(), tree->geometry().bottom());
    // Going between dialog units and pixels rounds, so the margins may move by a pixel or two.
    EXPECT_NEAR(after.width(), margins.width(), 2);
    EXPECT_NEAR(after.height(), margins.height(), 2);

    // The program's own change of size is not posted back.
    window->setHeight(window->height() + 20);
    publish();
    EXPECT_EQ(takeEvents(), std::vector<std::string>{});
    EXPECT_GT(client()->height(), bigger.height());
}

// Alt+F11 and Alt+F12 reach the window whatever control has the focus.
class QtAlertKeyTest : public QtFixture, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override { open(); }
};

TEST_P(QtAlertKeyTest, ReachTheWindowFromTheFocusedControl) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    QWidget* focused = backend.control(window->id(), GetParam());
    focused->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focused);
    QTest::keyClick(focused, Qt::Key_F12, Qt::AltModifier);
    QTest::keyClick(focused, Qt::Key_F11, Qt::AltModifier);
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"KeyPress key=AltF12", "KeyPress key=AltF11"}));
}

INSTANTIATE_TEST_SUITE_P(Controls, QtAlertKeyTest,
                         ::testing::Values(LIST1, LIST2, LOC_EXACT, LOC_FIND, BUTTON7, BUTTON4));

TEST_F(QtAlertKeyTest, ReachTheWindowFromTheOpenDropDownList) {
    auto* drop = control<QComboBox>(LIST2);
    drop->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(drop->view()->window()));
    // The popup is a window of its own, so the key starts outside the frame and must still arrive
    // as an event of the window that owns the list.
    QTest::keyClick(drop->view(), Qt::Key_F12, Qt::AltModifier);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"KeyPress key=AltF12"});
}

// While a nested window runs on the owner thread the window below is blocked:
// the person cannot act on it.
TEST_F(QtAlertKeyTest, ABlockedWindowTakesNoInput) {
    // Local to the test, so it is gone before the fixture closes the window below.
    rt::Window nested(treeWindow());
    nested.open();  // publishes the one below as blocked
    nested.publish();
    QCoreApplication::processEvents();
    QTest::mouseClick(control<QPushButton>(BUTTON8), Qt::LeftButton);
    QTest::keyClick(control<QPushButton>(BUTTON8), Qt::Key_F12, Qt::AltModifier);
    QTest::keyClicks(control<QLineEdit>(LOC_FIND), QStringLiteral("abc"));
    EXPECT_TRUE(takeEvents().empty());
    // No event alone would not tell whether the letters had reached the entry; its text must be
    // untouched as well.
    EXPECT_TRUE(control<QLineEdit>(LOC_FIND)->text().isEmpty());
}

}  // namespace
}  // namespace sample
