// Expanding and collapsing a bare queue: only the signs of LEVEL change.

#include <gtest/gtest.h>

#include <vector>

#include "Expansion.h"

namespace {

void fill(MenuQueue& q, const std::vector<int>& levels) {
    for (int level : levels) {
        q.buffer().LEVEL = level;
        // count() + 1 is the number the row gets when appended, which lets a later check expect
        // "row 3" in row 3.
        q.buffer().TEXTO.set("row " + std::to_string(q.count() + 1));
        q.append();
    }
}

std::vector<int> levels(const MenuQueue& q) {
    std::vector<int> out;
    for (int n = 1; n <= q.count(); ++n) out.push_back(q.row(n).LEVEL);
    return out;
}

// Traced for {1, -2, -3}: depth 1 is less than 2, giving -1; 2 is less than 3, giving -2; the last
// row is compared with 0 and ends as 3.
TEST(Expansion, CollapseAllCollapsesEveryRowWithDeeperRowsAfterIt) {
    struct Case {
        std::vector<int> before, collapsed;
    } cases[] = {
        {{-1, 2, 3, 3, 2, 3, 2}, {-1, -2, 3, 3, -2, 3, 2}},
        {{1, -2, -3}, {-1, -2, 3}},  // a last row that was collapsed ends expanded
        {{-1, 2, 3, -2}, {-1, -2, 3, 2}},
        {{-3, 2, 1}, {3, 2, 1}},  // shallower rows after it do not count
        {{}, {}},
    };
    for (const auto& c : cases) {
        MenuQueue q;
        fill(q, c.before);
        menu::collapseAll(q);
        EXPECT_EQ(levels(q), c.collapsed);
    }
}

TEST(Expansion, ExpandAllMakesEverySignPositiveAndCollapseAllUndoesIt) {
    MenuQueue q;
    fill(q, {-1, -2, 3, -2, 3});
    menu::expandAll(q);
    EXPECT_EQ(levels(q), (std::vector<int>{1, 2, 3, 2, 3}));
    menu::collapseAll(q);
    EXPECT_EQ(levels(q), (std::vector<int>{-1, -2, 3, -2, 3}));
}

TEST(Expansion, TheBufferAndTheOtherFieldsAreLeftAlone) {
    MenuQueue q;
    fill(q, {-1, 2, 3});
    // No row holds these two values, so a pass that loaded rows into the buffer would overwrite
    // them and fail the checks below.
    q.buffer().TEXTO.set("in the buffer");
    q.buffer().LEVEL = 42;
    menu::expandAll(q);
    menu::collapseAll(q);
    EXPECT_EQ(q.buffer().TEXTO.trimmed(), "in the buffer");
    // The plus makes a copy: EXPECT_EQ takes references, which cannot bind to a field of the
    // packed record.
    EXPECT_EQ(+q.buffer().LEVEL, 42);
    EXPECT_EQ(q.row(3).TEXTO.trimmed(), "row 3");
}

}  // namespace
