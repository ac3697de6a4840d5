/*
 * Drives the menu's search box through a scripted user and checks which row ends up selected and
 * which questions are asked. A test queues its steps with search and then, queues its answers for
 * the message boxes, and only then calls run, which plays them all. The steps write what they see
 * into local variables that are checked after run returns. Rows are numbered from 1, and a
 * selection of 0 means none.
 */
#include <gtest/gtest.h>

#include "MenuRun.h"
#include "Search.h"

namespace {

using menutest::MenuRun;

// Adds the common search step and two readers of what the user sees at that moment.
class Search : public MenuRun {
  protected:
    // Selects `row` (0: none), sets the mode, confirms the text; returns the
    // tree list's selection the person then sees.
    void search(int row, bool exact, std::string_view text) {
        // The step is played later, inside run, and copies only the view, so the characters behind
        // `text` must live until then. The mode is ticked before the text is confirmed, because
        // confirming starts the search.
        then([=](rt::HeadlessUser& u) {
            if (row) u.choose(LIST1, row);
            u.tick(LOC_EXACT, exact);
            u.confirm(LOC_FIND, text);
        });
    }
    int selectedNow(rt::HeadlessUser& u) { return u.seen().control(LIST1)->selected; }
    std::string boxText(rt::HeadlessUser& u) { return u.seen().control(LOC_FIND)->text; }
};

// From row 1, "ayuda" finds row 12, and the box takes over that caption. Confirming "Ayuda" goes
// on to row 14, whose caption is not found in row 15, so the question comes; Yes starts over and
// reaches row 14 again.
TEST_F(Search, GoesForwardFromTheSelectionAndOffersToStartAgain) {
    std::vector<int> hits;
    std::vector<std::string> boxes;
    auto record = [&](rt::HeadlessUser& u) {
        hits.push_back(selectedNow(u));
        boxes.push_back(boxText(u));
    };
    search(1, false, "ayuda");
    then([&](rt::HeadlessUser& u) {
        record(u);
        u.confirm(LOC_FIND, boxText(u));
    });
    then([&](rt::HeadlessUser& u) {
        record(u);
        u.confirm(LOC_FIND, boxText(u));
    });
    then(record);
    backend.answer(rt::kButtonYes);
    run();

    EXPECT_EQ(hits, (std::vector<int>{12, 14, 14}));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Ayuda", "Buscar Ayuda sobre...",
                                               "Buscar Ayuda sobre..."}));
    const auto asked = backend.boxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Search results");
    EXPECT_EQ(asked[0].text,
              "'Buscar Ayuda sobre...' not found.\r\n\r\nContinue search from beginning?");
    EXPECT_EQ(asked[0].icon, rt::Icon::Question);
    EXPECT_EQ(asked[0].buttons, unsigned(rt::kButtonYes | rt::kButtonNo));
    EXPECT_EQ(asked[0].mode, 0);
}

// The examination starts after the selected row: "politicas " is found in row 1 with nothing
// selected, but not from row 1 itself. Exact mode wants the whole caption, with trailing blanks
// ignored. Accents and case are ignored too, so "genericas" finds row 4.
TEST_F(Search, MatchingRules) {
    struct Case {
        int selected;
        bool exact;
        const char* text;
        int hit;  // 0: the question is asked
    } cases[] = {
        {1, false, "Ayuda", 12},       {1, false, " Ayuda", 14},  // leading blank kept
        {0, true, "politicas ", 1},    {1, true, "politicas ", 0},
        {1, true, "Ayuda sobre", 0},   {1, true, "", 0},
        {1, false, "genericas", 4},    {1, false, "compania", 11},
        {1, false, "GRABACI\xD3N", 4}, {15, false, "a", 0},  // last row: nothing examined
        {1, false, "estructuras", 6},                        // under a collapsed folder
    };
    for (const auto& c : cases) {
        backend.reset();
        // The value -1 is no possible selection, so it would show that the step was never played.
        int seen = -1;
        search(c.selected, c.exact, c.text);
        then([&](rt::HeadlessUser& u) { seen = selectedNow(u); });
        backend.answer(rt::kButtonNo);
        run();
        const bool asked = !backend.boxes().empty();
        EXPECT_EQ(asked, c.hit == 0) << "[" << c.text << "]";
        // After No, the selection must be the one the search started from.
        EXPECT_EQ(seen, c.hit ? c.hit : c.selected) << "[" << c.text << "]";
    }
}

// The first 14 characters are the two quotes, the words with their full stop and the carriage
// return.
TEST_F(Search, AnEmptyExactSearchShowsTwoQuotes) {
    search(1, true, "");
    run();
    ASSERT_EQ(backend.boxes().size(), 1u);
    EXPECT_EQ(backend.boxes()[0].text.substr(0, 14), "'' not found.\r");
}

// Nothing follows row 15, so the question comes at once. After Yes, row 1 is examined as well,
// unlike in an ordinary search that starts with row 1 selected.
TEST_F(Search, YesSearchesAgainFromRowOneItself) {
    int seen = -1;
    search(15, true, "Politicas");
    then([&](rt::HeadlessUser& u) { seen = selectedNow(u); });
    backend.answer(rt::kButtonYes);
    run();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(backend.boxes().size(), 1u);
}

// The second pass finds nothing either and asks again. Yes had already moved the selection from 5
// to 1, and No does not restore it.
TEST_F(Search, YesSelectsRowOneAndALaterNoLeavesItThere) {
    int seen = -1;
    search(5, false, "no such caption");
    then([&](rt::HeadlessUser& u) { seen = selectedNow(u); });
    backend.answer(rt::kButtonYes);
    backend.answer(rt::kButtonNo);
    run();
    EXPECT_EQ(backend.boxes().size(), 2u);
    EXPECT_EQ(seen, 1);
}

// The hit is row 9, a leaf of the folder in row 7, which is rows[6] here. That folder must keep
// its minus sign, and the list's height must come to 250.
TEST_F(Search, AHitBringsTheRowToTheTopAndTheListReachesTheWindowsFoot) {
    int height = -1;
    int collapsedFolder = 0;
    search(1, false, "Base del");
    then([&](rt::HeadlessUser& u) {
        height = u.seen().control(LIST1)->height;
        collapsedFolder = u.seen().control(LIST1)->rows[6].level;
    });
    run();
    EXPECT_EQ(height, 324 - 73 - 1);
    EXPECT_LT(collapsedFolder, 0);  // the search does not expand the tree
}

}  // namespace
