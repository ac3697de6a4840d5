/*
 * Runs the menu with a scripted user and checks what accepting a row or pressing a button starts,
 * hides and reports. Steps queued with then() are played by run(), so anything seen only in the
 * live window is saved inside a step. The rest is read after the run from the journal's START
 * lines, the recorded calls and the notifications. A notification with code 2 carries the number
 * of the started thread, or 0, which is how the tests see the number the menu keeps.
 */
#include <gtest/gtest.h>

#include "Launch.h"
#include "MenuRun.h"

namespace {

using menutest::Lines;
using menutest::MenuRun;

class Launching : public MenuRun {
  protected:
    // Opens the tree fully, accepts `row`, then presses the hide button so
    // the started-thread number shows in its notification.
    void acceptThenHide(int row) {
        then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
        // `row` is captured by copy because the step is played in run(), after this function has
        // returned.
        then([=](rt::HeadlessUser& u) { u.acceptRow(LIST1, row); });
        then([&](rt::HeadlessUser& u) {
            // Must be read before the window is shown again on the next line, which would wipe out
            // what the launch did.
            hiddenAfterLaunch = u.seen().hidden;
            u.window().setHidden(false);  // as a host would bring it back
            u.press(BUTTON3);
        });
    }
    bool hiddenAfterLaunch = false;
};

TEST_F(Launching, EveryLeafStartsItsProcedureAsTheTableSays) {
    struct Case {
        // Row in the full 15-row tree, in catalogue order. Row 15 is missing here because it is
        // called on the menu's thread and has a test of its own.
        int row;
        const char* procedure;  // as journalled; empty: nothing starts
        const char* argument;
        // Policies rows, folders included, blank GLO_TIPOPLT; help rows leave it as it was.
        bool blanksTipoplt;
        bool hides;  // with the hide-tree flag "1"
    } cases[] = {
        {3, "TPOL_BRWPLT", "", true, true},
        {4, "COMUN_GRBWAD", "", true, true},
        {6, "TPOL_RPTSTRUC", "", true, true},
        {8, "TPOL_CONFIG", "", true, true},
        {9, "QUV_WINMNUCATLOGA", "", true, true},
        {10, "XOTAB_BRWVSV", "", true, true},
        {11, "KOB070", "", true, true},
        {13, "ZUR_BRWTHY", "Tezra:TreeApp", false, false},
        {14, "ZUR_TREEAYUDA", "Tezra:TreeApp", false, false},
        {2, "", "", true, false},    // a policies folder
        {12, "", "", false, false},  // the help folder
    };
    for (const auto& c : cases) {
        backend.reset();
        menutest::setText(KOB_OCULTAARBOL, "1");
        // Fills all 20 characters, so the comparison with 20 blanks below proves that the whole
        // field was cleared.
        menutest::setText(GLO_TIPOPLT, "XXXXXXXXXXXXXXXXXXXX");
        restartJournal();
        // The result is dropped on purpose: reading here keeps notifications of the case before
        // out of the exact counts below.
        notifications();
        acceptThenHide(c.row);
        run();
        const Lines starts = journalLines("START");
        const auto notes = notifications();
        const std::string tipoplt = menutest::text(GLO_TIPOPLT);
        EXPECT_EQ(tipoplt == std::string(20, ' '), c.blanksTipoplt) << c.row;
        if (!*c.procedure) {
            EXPECT_TRUE(starts.empty()) << c.row;
            EXPECT_FALSE(hiddenAfterLaunch) << c.row;
            ASSERT_EQ(notes.size(), 2u);  // Init's 1, the hide button's 2 with 0
            EXPECT_EQ(notes[1].parameter, 0) << c.row;
            // Without a start there is no starts[0] for the checks that follow.
            continue;
        }
        ASSERT_EQ(starts.size(), 1u) << c.row;
        EXPECT_NE(starts[0].find("\"entryPoint\":\"" + std::string(c.procedure) + "\""),
                  std::string::npos)
            << starts[0];
        EXPECT_NE(starts[0].find("\"stack\":25000"), std::string::npos) << starts[0];
        EXPECT_NE(starts[0].find("\"argument\":\"" + std::string(c.argument) + "\""),
                  std::string::npos)
            << starts[0];
        EXPECT_EQ(hiddenAfterLaunch, c.hides) << c.row;
        // Init's 1; the launch's own 2 when it hides; the hide button's 2.
        ASSERT_EQ(notes.size(), c.hides ? 3u : 2u) << c.row;
        EXPECT_EQ(notes.back().code, 2u);
        EXPECT_GT(notes.back().parameter, 1) << c.row;
        if (c.hides) {
            // The launch and the hide button must report the same thread.
            EXPECT_EQ(notes[1].parameter, notes[2].parameter);
        }
    }
}

// Just the first character counts: "10" hides, while " 1" begins with a blank and does not.
TEST_F(Launching, OnlyAHideSettingBeginningWithOneHidesTheMenuAtALaunch) {
    struct Case {
        const char* setting;  // KOB:OCULTAARBOL
        bool hides;
    } cases[] = {{"1", true}, {"10", true}, {"", false}, {"0", false}, {" 1", false}};
    for (const auto& c : cases) {
        backend.reset();
        menutest::setText(KOB_OCULTAARBOL, c.setting);
        notifications();
        bool hidden = false;
        then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
        then([](rt::HeadlessUser& u) { u.acceptRow(LIST1, 8); });
        then([&](rt::HeadlessUser& u) { hidden = u.seen().hidden; });
        run();
        EXPECT_EQ(hidden, c.hides) << "[" << c.setting << "]";
        const auto notes = notifications();
        // The hide button is not pressed here, so a second notification can come only from the
        // launch itself.
        ASSERT_EQ(notes.size(), c.hides ? 2u : 1u) << "[" << c.setting << "]";
        if (c.hides) {
            EXPECT_EQ(notes[1].code, 2u);
            EXPECT_GT(notes[1].parameter, rt::currentThread());  // the started thread
        }
    }
}

TEST_F(Launching, AStartThatFailsHidesNothingAndTellsNobody) {
    menutest::setText(KOB_OCULTAARBOL, "1");
    // Makes the one start this test attempts fail.
    rt::failThreadStartsForTesting(1);
    acceptThenHide(8);
    run();
    const auto notes = notifications();
    EXPECT_FALSE(hiddenAfterLaunch);
    ASSERT_EQ(notes.size(), 2u);
    // This is the hide button's notification, as the failed launch sent none; its 0 shows that no
    // thread number was kept.
    EXPECT_EQ(notes[1].parameter, 0);
}

// Row 13 is a help leaf, which does not hide the menu by itself, so the three code 2 notifications
// come from the three presses of the hide button. The numbers sent are that of the thread started
// by row 13, the same one again after the help folder, then 0 after the policies folder.
TEST_F(Launching, APoliciesFolderResetsTheStartedThreadAndTheHelpFolderDoesNot) {
    // Accepts a row, then hides with the button, which sends the number.
    auto acceptAndHide = [&](int row) {
        then([=](rt::HeadlessUser& u) {
            u.window().setHidden(false);  // as a host would bring it back
            u.acceptRow(LIST1, row);
            u.press(BUTTON3);
        });
    };
    then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
    acceptAndHide(13);  // starts ZUR_BRWTHY
    acceptAndHide(12);  // the help folder
    acceptAndHide(2);   // a policies folder
    run();
    std::vector<std::intptr_t> sent;
    // Drops Init's notification, whose code is not 2.
    for (const auto& n : notifications())
        if (n.code == 2) sent.push_back(n.parameter);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_GT(sent[0], 1);
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(sent[2], 0);
}

TEST_F(Launching, TheHelpGeneratorRunsOnTheMenusThreadEachTime) {
    then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
    then([](rt::HeadlessUser& u) { u.acceptRow(LIST1, 15); });
    then([](rt::HeadlessUser& u) { u.acceptRow(LIST1, 15); });
    run();
    // The script runs on the test's own thread, so the generator's recorded thread must be this
    // one.
    const std::string me = std::to_string(rt::currentThread());
    const std::string call =
        "ZUR_GENAYUDA 'M\xF3"
        "dulo de Politicas' 'Tezra:TreeApp' ? thread " +
        me;
    EXPECT_EQ(menutest::callsTo({"ZUR_GENAYUDA"}), (Lines{call, call}));
    const auto lent = fakes::helpQueues();
    ASSERT_EQ(lent.size(), 2u);
    // The generator is lent the whole queue each time. Index 3 below counts from 0 and is
    // therefore row 4.
    EXPECT_EQ(lent[0].size(), 15u);
    EXPECT_EQ(lent[0][3], "Grabaci\xF3n de Tablas Gen\xE9ricas");
    // A procedure called on the menu's thread leaves no START line.
    EXPECT_TRUE(journalLines("START").empty());
}

// Accepting row 9 in the drop-down list selects it in the tree and expands the tree in both cases.
// With LOC_EXACT ticked a kMouseLeft2 key press is added as well, and the row's procedure runs.
TEST_F(Launching, TheDropDownListStartsTheRowOnlyWithExactamente) {
    for (bool exact : {false, true}) {
        backend.reset();
        fakes::calls().clear();
        int selected = 0;
        bool expanded = false;
        then([=](rt::HeadlessUser& u) {
            u.tick(LOC_EXACT, exact);
            u.acceptRow(LIST2, 9);
        });
        then([&](rt::HeadlessUser& u) {
            selected = u.seen().control(LIST1)->selected;
            // Row 1 is built with level -1, so a positive level shows that the tree was expanded.
            expanded = u.seen().control(LIST1)->rows[0].level > 0;
        });
        run();
        EXPECT_EQ(selected, 9);
        EXPECT_TRUE(expanded);
        EXPECT_EQ(menutest::callsTo({"QUV_WINMNUCATLOGA"}).size(), exact ? 1u : 0u);
        const auto keys = backend.keysPressed();
        EXPECT_EQ(keys.size(), exact ? 1u : 0u);
        if (exact) {
            EXPECT_EQ(keys[0].second, rt::keys::kMouseLeft2);
        }
    }
}

// The start is journalled like a leaf's, with the same stack, but the hide button afterwards still
// sends 0.
TEST_F(Launching, DefinidosPorUsuarioStartsItsProcedureAndKeepsTheNumberAlone) {
    then([](rt::HeadlessUser& u) { u.press(BUTTON4); });
    then([](rt::HeadlessUser& u) { u.press(BUTTON3); });
    run();
    EXPECT_EQ(menutest::callsTo({"XOTAB_BRWBAT"}).size(), 1u);
    const auto starts = journalLines("START");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].find("\"stack\":25000"), std::string::npos);
    const auto notes = notifications();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].code, 2u);
    EXPECT_EQ(notes[1].parameter, 0);  // the button's thread is not kept
}

TEST_F(Launching, AChosenRowThatCannotBeLoadedStartsNothing) {
    // A leaf in the buffer, which a missing row would leave there.
    then([](rt::HeadlessUser& u) { u.choose(LIST1, 8); });
    // The tree has at most 15 rows, so row 40 does not exist.
    then([](rt::HeadlessUser& u) { u.acceptRow(LIST1, 40); });
    run();
    EXPECT_TRUE(journalLines("START").empty());
    // TPOL_CONFIG is the leaf of row 8, chosen in the step before, and would run if the stale
    // buffer were used.
    EXPECT_TRUE(menutest::callsTo({"TPOL_BRWPLT", "TPOL_CONFIG", "ZUR_BRWTHY"}).empty());
}

}  // namespace
