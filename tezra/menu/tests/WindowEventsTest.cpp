/*
 * Drives the menu as a person would and checks how its window answers events: hiding, showing,
 * following the tree selection, counting updates and resets. The tests that run the menu queue
 * steps with then(), start it with run(), and assert on values the steps copied out through
 * captured locals. What a step causes is looked at in a later step, because posted events wait
 * until the step has returned. One test skips the loop and calls HandleEvent() directly.
 */
#include <gtest/gtest.h>

#include <thread>

#include "MenuRun.h"
#include "TreeMenuWindow.h"

namespace {

using menutest::MenuRun;

class WindowEvents : public MenuRun {
  protected:
    // Hides the window with its button, lets another thread post `events`,
    // and records what the person sees once they have all been handled.
    rt::SnapshotPtr hideThenPost(std::vector<int> events, std::int32_t request) {
        rt::SnapshotPtr after;
        then([](rt::HeadlessUser& u) { u.press(BUTTON3); });
        backend.addStep([events, request](rt::HeadlessUser&) {
            // Taken here because the step runs on the menu's thread; inside the lambda below the
            // same call would name the posting thread instead.
            const rt::ThreadNumber menu = rt::currentThread();
            std::thread other([&] {
                // The request is set before the events are posted, so it is already in place when
                // the menu handles the first of them.
                KVOR_SetQvariaWindowRequest(request);
                for (int e : events) rt::postToThread(menu, rt::Event::user(e));
            });
            // Joining before the step returns means the whole list is queued before the menu can
            // handle any of it, and keeps the locals captured by reference alive.
            other.join();
            return rt::IdleAction::Acted;
        });
        then([&](rt::HeadlessUser& u) { after = u.window().lastSnapshot(); });
        run();
        return after;
    }
};

TEST_F(WindowEvents, TheHideButtonNotifiesThreadOneWithZeroBeforeAnyLaunch) {
    bool hidden = false;
    then([](rt::HeadlessUser& u) { u.press(BUTTON3); });
    then([&](rt::HeadlessUser& u) { hidden = u.seen().hidden; });
    run();
    EXPECT_TRUE(hidden);
    const auto notes = notifications();
    // The hide is the second notification, at index 1; stopping on a wrong count keeps that index
    // in range.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].code, 2u);
    EXPECT_EQ(notes[1].parameter, 0);
}

TEST_F(WindowEvents, Event99999ShowsTheWindow) {
    const auto after = hideThenPost({99999}, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->hidden);
    EXPECT_FALSE(after->active);
    EXPECT_EQ(after->docked, rt::DockPosition::NotDocked);
}

TEST_F(WindowEvents, Event1024BringsTheWindowBackOnlyWithARequestPending) {
    auto after = hideThenPost({1024}, 0);
    EXPECT_TRUE(after->hidden);
    backend.reset();
    // With request 0 the same event left the window hidden; with 7 it returns active and floating,
    // unlike 99999, which shows it inactive and not docked.
    after = hideThenPost({1024}, 7);
    EXPECT_FALSE(after->hidden);
    EXPECT_TRUE(after->active);
    EXPECT_EQ(after->docked, rt::DockPosition::Floating);
    EXPECT_EQ(after->dockable, unsigned(rt::kDockLeft | rt::kDockTop | rt::kDockFloat));
}

TEST_F(WindowEvents, TheSelectedCaptionFollowsIntoTheSearchBox) {
    std::vector<std::string> seen;
    then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
    then([](rt::HeadlessUser& u) { u.choose(LIST1, 4); });
    then([&](rt::HeadlessUser& u) {
        seen.push_back(u.seen().control(LOC_FIND)->text);
        u.choose(LIST1, 40);  // no such row: the buffer keeps row 4
    });
    then([&](rt::HeadlessUser& u) { seen.push_back(u.seen().control(LOC_FIND)->text); });
    run();
    // Accents are single bytes: each hex escape ends at the following n or r, neither being a hex
    // digit. Both readings are equal because row 40 changes nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"Grabaci\xF3n de Tablas Gen\xE9ricas",
                                              "Grabaci\xF3n de Tablas Gen\xE9ricas"}));
}

TEST_F(WindowEvents, TheExpansionButtonsWorkOnTheWholeTree) {
    std::vector<int> firstLevels;
    then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
    then([&](rt::HeadlessUser& u) {
        firstLevels.push_back(u.seen().control(LIST1)->rows[0].level);
        u.press(BUTTON8);
    });
    then([&](rt::HeadlessUser& u) {
        firstLevels.push_back(u.seen().control(LIST1)->rows[0].level);
    });
    run();
    // Row 0 keeps depth 1 and only the sign turns: positive after BUTTON7, negative after BUTTON8.
    EXPECT_EQ(firstLevels, (std::vector<int>{1, -1}));
}

TEST_F(WindowEvents, EventsQueuedBehindTheHelpGeneratorKeepTheirOrder) {
    // The generator runs on the menu's thread; the hide and the show queued
    // after it are handled once it returns, in the order posted.
    rt::SnapshotPtr after;
    then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
    then([](rt::HeadlessUser& u) {
        u.acceptRow(LIST1, 15);
        u.press(BUTTON3);
        u.window().post(rt::Event::user(99999));
    });
    then([&](rt::HeadlessUser& u) { after = u.window().lastSnapshot(); });
    run();
    EXPECT_EQ(fakes::helpQueues().size(), 1u);
    ASSERT_NE(after, nullptr);
    // Handled the other way round, the pair would leave the window hidden; the code 2 notification
    // below shows the hide was not lost.
    EXPECT_FALSE(after->hidden);
    const auto notes = notifications();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].code, 2u);
}

TEST_F(WindowEvents, TheButtonsAndAnAcceptedRowTakeWhatWasTypedOnceAndOnlyButtonFourResets) {
    // Expected increases for one accepted event. LIST1 with row 2 gives one update and no reset;
    // with row 40, which does not exist, it gives neither; BUTTON4 gives one of each.
    struct Case {
        int control;
        int selectedRow;  // of the tree list, before the event
        int updates, resets;
    } cases[] = {
        {LIST1, 2, 1, 0},   {LIST1, 40, 0, 0},  {BUTTON7, 0, 1, 0},  {BUTTON8, 0, 1, 0},
        {BUTTON3, 0, 1, 0}, {BUTTON4, 0, 1, 1}, {LOC_FIND, 0, 0, 0},
    };
    for (const auto& c : cases) {
        makeData();
        TreeMenuWindow manager(*data);
        ASSERT_EQ(manager.Init(), level::kGoOn);
        if (c.selectedRow) window->select(LIST1, c.selectedRow);
        // Compared as differences, so whatever Init() and the selection added does not matter.
        const int updates = manager.UpdatesForTesting(), resets = manager.ResetsForTesting();
        manager.HandleEvent(rt::Event::accepted(c.control));
        EXPECT_EQ(manager.UpdatesForTesting() - updates, c.updates) << "control " << c.control;
        EXPECT_EQ(manager.ResetsForTesting() - resets, c.resets) << "control " << c.control;
        manager.Kill();
    }
}

TEST_F(WindowEvents, AnAcceptedRowIsSelectedAgainAndTheWindowShownAfresh) {
    struct Case {
        int row;
        const char* caption;
    } cases[] = {{2, "Transacciones"}, {13, "Registro"}};  // a folder, a leaf
    for (const auto& c : cases) {
        backend.reset();
        rt::SnapshotPtr after;
        then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
        then([=](rt::HeadlessUser& u) { u.choose(LIST1, c.row); });
        then([](rt::HeadlessUser& u) {
            u.choose(LIST2, 5);  // the focus leaves the tree list
            u.type(LOC_FIND, "typed");
            u.window().post(rt::Event::accepted(LIST1));  // the row selected before
        });
        then([&](rt::HeadlessUser& u) { after = u.window().lastSnapshot(); });
        run();
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->focus, LIST1) << c.row;
        EXPECT_EQ(after->control(LIST1)->selected, c.row);
        EXPECT_EQ(after->properties.at(kListPropertyCode), 10) << c.row;
        // For row 2 the box goes from "typed" back to "Transacciones".
        EXPECT_EQ(after->control(LOC_FIND)->text, c.caption) << "what was typed is dropped";
    }
}

}  // namespace
