/*
 * Drives a window through posted events and checks what reaches the bound variables, the queue
 * rows, the controls and the published snapshots. A headless backend stands in for a screen, so no
 * display is needed. Events that the window handles by itself, such as typing, expanding a row or
 * resizing, are not returned by waitEvent; the tests therefore post a numbered user event behind
 * them and wait for that one. When it arrives, the earlier event has been applied.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/HeadlessBackend.h"
#include "runtime/Text.h"
#include "runtime/Window.h"

namespace {

#pragma pack(push, 1)
struct Entry {
    rt::FixedText<10> text;
    std::int32_t colours[4];
    std::int32_t icon;
    std::int32_t level;
};
#pragma pack(pop)

// Control numbers start at 1 in the order in which layout() adds them, so the tree is controls[0]
// and the box is controls[2].
enum { kTree = 1, kEntry = 2, kBox = 3, kButton = 4 };

rt::WindowLayout layout() {
    rt::WindowLayout l;
    l.width = 120;
    l.height = 200;
    auto add = [&](int n, rt::ControlKind kind, std::string format = {}) {
        rt::ControlLayout c;
        c.number = n;
        c.kind = kind;
        c.format = std::move(format);
        // Places the controls by number, so the entry with number 2 lies at y 20.
        c.y = 10 * n;
        c.height = 20;
        l.controls.push_back(c);
    };
    add(kTree, rt::ControlKind::TreeList, "88L(2)*ITQ'tip'");
    add(kEntry, rt::ControlKind::Entry);
    add(kBox, rt::ControlKind::CheckBox);
    add(kButton, rt::ControlKind::Button);
    return l;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::setBackend(&backend);
        for (int i = 1; i <= 3; ++i) {
            rows.buffer().text.set("fila " + std::to_string(i));
            for (int k = 0; k < 4; ++k) rows.buffer().colours[k] = i;
            rows.buffer().icon = 0;
            // Row 1 is a closed branch at level 1, shown by the minus sign; rows 2 and 3 lie below
            // it at level 2.
            rows.buffer().level = i == 1 ? -1 : 2;
            rows.append();
        }
        // The entry's variable is a blank-filled field of 8 characters without a closing NUL,
        // which is why the tests read it with an explicit length.
        std::memset(find, ' ', sizeof find);
        window.bindQueue(kTree, rows, 10);
        window.bindText(kEntry, find, sizeof find);
        window.bindByte(kBox, &exact);
        window.open();
    }
    void TearDown() override { rt::setBackend(nullptr); }

    // Suits events that waitEvent returns. With one it handles silently, such as typing, the wait
    // would go on for another event.
    rt::Event next(const rt::Event& e) {
        window.post(e);
        return window.waitEvent();
    }

    // Members are destroyed in reverse order, so the window goes before the box variable, the
    // text, the rows and the backend it was given.
    rt::HeadlessBackend backend;
    rt::Queue<Entry> rows;
    char find[8];
    std::uint8_t exact = 0;
    rt::Window window{layout()};
};

TEST_F(WindowTest, TypedTextReachesTheVariableOnlyWhenConfirmedOrUpdated) {
    rt::Event typed = rt::Event::of(rt::EventKind::ControlData, kEntry);
    typed.hasText = true;
    typed.text = "ayu";
    window.post(typed);
    window.post(rt::Event::user(1));
    EXPECT_EQ(window.waitEvent().number, 1);  // the typing itself is no event
    EXPECT_EQ(std::string(find, 8), "        ");
    // Typed text is held by the window until update() stores it, padded with blanks to 8
    // characters.
    window.update();
    EXPECT_EQ(std::string(find, 8), "ayu     ");

    rt::Event confirmed = rt::Event::accepted(kEntry);
    confirmed.hasText = true;
    confirmed.text = "a much longer text";
    EXPECT_EQ(next(confirmed).kind, rt::EventKind::Accepted);
    // An accepted entry stores its text at once, cut to the variable's 8 characters.
    EXPECT_EQ(std::string(find, 8), "a much l");
}

TEST_F(WindowTest, DisplayDropsUnconfirmedText) {
    rt::Event typed = rt::Event::of(rt::EventKind::ControlData, kEntry);
    typed.hasText = true;
    typed.text = "xyz";
    window.post(typed);
    window.post(rt::Event::user(1));
    window.waitEvent();
    // Shows the variable again, which is still blank, so the pending xyz is lost; the blanks
    // appear in the snapshot as empty text.
    window.display();
    window.publish();
    EXPECT_EQ(window.lastSnapshot()->control(kEntry)->text, "");
}

TEST_F(WindowTest, CheckBoxStoresOneOrZero) {
    rt::Event tick = rt::Event::accepted(kBox);
    tick.value = 1;
    next(tick);
    EXPECT_EQ(exact, 1);
    tick.value = 0;
    next(tick);
    EXPECT_EQ(exact, 0);
}

TEST_F(WindowTest, ChoosingARowSelectsItAndGivesTheListTheFocus) {
    rt::Event chosen = rt::Event::newSelection(kTree);
    chosen.row = 3;
    EXPECT_EQ(next(chosen).kind, rt::EventKind::NewSelection);
    EXPECT_EQ(window.selected(kTree), 3);
    EXPECT_EQ(window.focus(), kTree);
}

TEST_F(WindowTest, AnExpandBoxWritesTheLevelSignAndIsNoEvent) {
    rt::Event open = rt::Event::of(rt::EventKind::ExpandToggle, kTree);
    open.row = 1;
    // A value of 1 opens the row and turns its level from -1 to 1; 0 closes it and restores the
    // minus. The level's size never changes, and row 2 keeps its 2.
    open.value = 1;
    window.post(open);
    window.post(rt::Event::user(2));
    EXPECT_EQ(window.waitEvent().number, 2);
    EXPECT_EQ(+rows.row(1).level, 1);
    EXPECT_EQ(+rows.row(2).level, 2);
    open.value = 0;
    window.post(open);
    window.post(rt::Event::user(3));
    window.waitEvent();
    EXPECT_EQ(+rows.row(1).level, -1);
}

// A person's resize is applied before the window's next event and is no
// event itself: the window takes the size, never below its layout's, and
// the controls that grow with it keep their distances to its edges.
TEST(WindowResizeTest, APersonsResizeGrowsTheWindowAndItsGrowingControls) {
    struct Case {
        const char* name;
        bool resizable;
        int programHeight;  // the tree's, set before; 0 leaves it
        int width, height;  // asked
        int windowWidth, windowHeight, treeWidth, treeHeight;
    };
    // The tree starts at 50 by 20 in a window of 120 by 200. Growing to 150 by 260 adds 30 and 60,
    // giving 80 by 80. In the third case the program's height of 50 is the base, and 30 more also
    // gives 80.
    const Case cases[] = {
        {"larger", true, 0, 150, 260, 150, 260, 80, 80},
        {"smaller than the layout", true, 0, 100, 150, 120, 200, 50, 20},
        {"after the program set the tree's height", true, 50, 120, 230, 120, 230, 50, 80},
        {"a window of fixed size", false, 0, 150, 260, 120, 200, 50, 20},
    };
    rt::HeadlessBackend backend;
    rt::setBackend(&backend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::WindowLayout l = layout();
        l.resizable = c.resizable;
        l.controls[0].width = 50;
        l.controls[0].growsWithWindow = true;
        rt::Window window(l);
        window.open();
        // Must come before the resize is posted, so that the growth is added to the program's
        // height and not to the layout's 20.
        if (c.programHeight) window.setControlHeight(kTree, c.programHeight);
        rt::Event resized = rt::Event::of(rt::EventKind::Resized);
        resized.width = c.width;
        resized.height = c.height;
        window.post(resized);
        window.post(rt::Event::user(7));
        EXPECT_EQ(window.waitEvent().number, 7);
        EXPECT_EQ(window.width(), c.windowWidth);
        EXPECT_EQ(window.height(), c.windowHeight);
        EXPECT_EQ(window.controlWidth(kTree), c.treeWidth);
        EXPECT_EQ(window.controlHeight(kTree), c.treeHeight);
        // The entry is not marked as growing and keeps its height in every case.
        EXPECT_EQ(window.controlHeight(kEntry), 20);
        window.publish();
        EXPECT_EQ(window.lastSnapshot()->width, c.windowWidth);
    }
    // The backend is a local of this test, so the runtime must let go of it before it is
    // destroyed.
    rt::setBackend(nullptr);
}

TEST_F(WindowTest, OnlyRegisteredAlertKeysBecomeEvents) {
    window.registerAlertKey(rt::keys::AltF12);
    // Not registered, so it goes to the backend instead of becoming an event; the first event
    // returned is therefore AltF12. The window's own list records both keys.
    window.pressKey(rt::keys::kMouseLeft2);
    window.pressKey(rt::keys::AltF12);
    const rt::Event e = window.waitEvent();
    EXPECT_EQ(e.kind, rt::EventKind::AlertKey);
    EXPECT_EQ(e.key, rt::keys::AltF12);
    ASSERT_EQ(backend.keysPressed().size(), 1u);
    EXPECT_EQ(backend.keysPressed()[0].second, rt::keys::kMouseLeft2);
    EXPECT_EQ(window.pressedKeysForTesting(),
              (std::vector<int>{rt::keys::kMouseLeft2, rt::keys::AltF12}));
}

TEST_F(WindowTest, TheFirstSnapshotShowsWhatChangedAfterOpening) {
    window.setControlHidden(kButton, true);
    window.setControlDisabled(kBox, true);
    window.setTitle("Politicas");
    window.setRowHeight(kTree, 10);
    window.select(kTree, 2);
    backend.keepWindowsOpen(false);
    window.post(rt::Event::close());
    ASSERT_EQ(window.waitEvent().kind, rt::EventKind::CloseWindow);
    EXPECT_TRUE(backend.snapshots().empty());  // an event was waiting: no wait, no frame

    window.publish();
    const auto snap = window.lastSnapshot();
    EXPECT_EQ(snap->title, "Politicas");
    EXPECT_TRUE(snap->control(kButton)->hidden);
    EXPECT_TRUE(snap->control(kBox)->disabled);
    const auto* tree = snap->control(kTree);
    EXPECT_EQ(tree->rowHeight, 10);
    EXPECT_EQ(tree->selected, 2);
    ASSERT_EQ(tree->rows.size(), 3u);
    // The row's text comes without the blanks that fill its 10 characters. The four colours of row
    // 3 were all set to 3, hence the last check.
    EXPECT_EQ(tree->rows[0].text, "fila 1");
    EXPECT_EQ(tree->rows[0].level, -1);
    EXPECT_EQ(tree->rows[2].selectedBg, 3);
}

TEST_F(WindowTest, HeightsAndPropertiesReadBackAsSet) {
    EXPECT_EQ(window.height(), 200);
    EXPECT_EQ(window.controlY(kEntry), 20);
    window.setControlHeight(kTree, 1);
    EXPECT_EQ(window.controlHeight(kTree), 1);
    window.setProperty(0x7C86, 10);
    // A property reads back what was set, and one that was never set reads as 0.
    EXPECT_EQ(window.property(0x7C86), 10);
    EXPECT_EQ(window.property(1), 0);
    EXPECT_EQ(window.controlHeight(99), 0);  // unknown controls are ignored
}

}  // namespace
