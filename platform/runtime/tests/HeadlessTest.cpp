/*
 * Runs windows and message boxes against a scripted backend in place of a GUI. A test queues steps
 * or answers first; the steps then run when the window waits, and a wait that finds the script
 * used up yields a close event. Boxes take their answers from the script and are recorded for
 * inspection. The last test needs no backend and checks only how a box's text is split into lines.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Await.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/MessageBox.h"
#include "runtime/Window.h"

namespace {

enum { kButton = 1, kHidden = 2 };

rt::WindowLayout layout() {
    rt::WindowLayout l;
    for (int n : {kButton, kHidden}) {
        rt::ControlLayout c;
        c.number = n;
        c.kind = rt::ControlKind::Button;
        c.hidden = n == kHidden;
        l.controls.push_back(c);
    }
    return l;
}

class Headless : public ::testing::Test {
  protected:
    void SetUp() override { rt::setBackend(&backend); }
    // The backend is a member of the fixture, so the runtime must let go of it before the fixture
    // is destroyed.
    void TearDown() override { rt::setBackend(nullptr); }
    rt::HeadlessBackend backend;
};

TEST_F(Headless, TheScriptActsEachTimeTheWindowWaitsThenCloses) {
    rt::Window w(layout());
    w.open();
    // Starts at a value that the check for 0 below rejects, so a second step that never ran would
    // show.
    int seenBySecondStep = -1;
    backend.then([](rt::HeadlessUser& u) { u.press(kButton); });
    // This step only looks and causes no event, so the second wait runs past it to the end of the
    // script and gets the close event.
    backend.then([&](rt::HeadlessUser& u) { seenBySecondStep = u.seen().focus; });
    EXPECT_EQ(w.waitEvent().kind, rt::EventKind::Accepted);
    EXPECT_EQ(w.waitEvent().kind, rt::EventKind::CloseWindow);  // script used up
    EXPECT_EQ(seenBySecondStep, 0);
    EXPECT_GE(backend.snapshots().size(), 2u);
}

TEST_F(Headless, APersonCannotPressAHiddenControl) {
    rt::Window w(layout());
    w.open();
    backend.then([](rt::HeadlessUser& u) { u.press(kHidden); });
    // The press yields no event, so the first thing the wait returns is the close at the script's
    // end.
    EXPECT_EQ(w.waitEvent().kind, rt::EventKind::CloseWindow);
}

TEST_F(Headless, AWaitStepBlocksUntilAnotherThreadPosts) {
    rt::Window w(layout());
    w.open();
    // Without this step the empty script would close the window, perhaps before the poster's event
    // came.
    backend.addStep([](rt::HeadlessUser&) { return rt::IdleAction::Wait; });
    std::thread poster([&] { w.post(rt::Event::user(99999)); });
    const auto e = rt::testing::awaitEvent(w, "99999 from the poster");
    poster.join();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, 99999);
}

TEST_F(Headless, BoxesAreRecordedAndAnsweredFromTheScript) {
    rt::Window w(layout());
    w.open();
    // Queued before the box is shown, since messageBox returns only once it has an answer.
    backend.answer(rt::kButtonYes);
    EXPECT_EQ(rt::messageBox(&w, "'x' not found.\r\n\r\nContinue?", "Search results",
                             rt::Icon::Question, rt::kButtonYes | rt::kButtonNo),
              rt::kButtonYes);
    const auto boxes = backend.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Search results");
    EXPECT_EQ(boxes[0].owner, w.id());
    // Each CR LF pair counts as one break, so the two in a row leave one empty line between the
    // texts.
    EXPECT_EQ(boxes[0].lines(), (std::vector<std::string>{"'x' not found.", "", "Continue?"}));
}

TEST_F(Headless, AFailedBoxAnswersItsDefaultOrTheButtonThatDoesLeast) {
    // The default wins only if it is among the buttons offered. Otherwise No or Cancel is taken
    // over Yes, and a lone OK is all that is left: Yes and No with Cancel as the default gives No.
    backend.failBoxesForTesting(true);
    struct Case {
        unsigned buttons;
        rt::Button byDefault, expected;
    } cases[] = {
        {rt::kButtonYes | rt::kButtonNo, rt::kButtonNone, rt::kButtonNo},
        {rt::kButtonYes | rt::kButtonCancel, rt::kButtonCancel, rt::kButtonCancel},
        {rt::kButtonYes | rt::kButtonCancel, rt::kButtonNone, rt::kButtonCancel},
        {rt::kButtonYes | rt::kButtonNo, rt::kButtonYes, rt::kButtonYes},
        {rt::kButtonOk, rt::kButtonNone, rt::kButtonOk},
        {rt::kButtonYes | rt::kButtonNo, rt::kButtonCancel, rt::kButtonNo},  // not offered
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::messageBox(nullptr, "t", "c", rt::Icon::None, c.buttons, c.byDefault),
                  c.expected)
            << c.buttons << "/" << c.byDefault;
}

// A bar is removed and nothing else is, so the blank after it stays at the start of the next line.
TEST(MessageBoxLines, BarsAndLineBreaksStartLines) {
    rt::MessageBoxRequest r;
    r.text = "Define Seguridad en TEZRA| para el Procedimiento :| ? Tezra:TreeApp";
    EXPECT_EQ(r.lines(),
              (std::vector<std::string>{"Define Seguridad en TEZRA",
                                        " para el Procedimiento :", " ? Tezra:TreeApp"}));
}

}  // namespace
