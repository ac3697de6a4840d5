/*
 * Checks that parseTree and treeString agree up to layout: blank lines, indentation and trailing
 * blanks go, while level, caption and current mark stay.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "testsupport/TreeString.h"

namespace testsupport {
namespace {

TEST(TreeString, AWrittenTreeReadsAsTheRowsItNames) {
    // Covers a negative and a two-digit level, the > mark, a row without a caption and a CR before
    // the line end.
    const std::vector<TreeRow> rows = parseTree("\n\t -1 A b \n\n  >+12 Bé\n+3\r\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].caption, "A b");
    EXPECT_EQ(rows[0].level, -1);
    EXPECT_FALSE(rows[0].current);
    EXPECT_EQ(rows[1].caption, "Bé");
    EXPECT_EQ(rows[1].level, 12);
    EXPECT_TRUE(rows[1].current);
    EXPECT_EQ(rows[2].caption, "");
    EXPECT_EQ(rows[2].level, 3);
    EXPECT_EQ(treeString(rows), "-1 A b\n>+12 Bé\n+3");
}

TEST(TreeString, WrittenTreesCompareByTheirRowsAlone) {
    EXPECT_EQ(tree(R"(
        -1 A
         >+2 B
    )"),
              "-1 A\n>+2 B");
    EXPECT_EQ(tree(""), "");
    EXPECT_EQ(treeString({}), "");
}

TEST(TreeString, AMalformedLineIsRefused) {
    // Among these are a missing sign (1 A), a level that is no number (+x A) and a tab where the
    // blank belongs.
    for (const char* malformed : {"1 A", "+x A", "+1A", ">", "+", "-1\tA", ">>+1 A"})
        EXPECT_THROW(parseTree(malformed), std::invalid_argument) << malformed;
}

}  // namespace
}  // namespace testsupport
