/*
 * Parses two complete list formats field by field, then six broken ones for which just the valid
 * flag is checked.
 */
#include <gtest/gtest.h>

#include "runtime/Layout.h"

namespace {

TEST(ListFormat, ReadsTheTreeAndDropListFormats) {
    const auto tree = rt::parseListFormat("88L(2)*ITQ'Nombre del Procedimiento'");
    ASSERT_TRUE(tree.valid);
    EXPECT_EQ(tree.width, 88);
    EXPECT_EQ(tree.align, 'L');
    EXPECT_EQ(tree.indent, 2);
    EXPECT_TRUE(tree.colours && tree.icon && tree.tree);
    EXPECT_EQ(tree.tip, "Nombre del Procedimiento");
    EXPECT_EQ(tree.pictureWidth, 0);

    const auto drop = rt::parseListFormat("400L(2)|M@s100@");
    ASSERT_TRUE(drop.valid);
    EXPECT_EQ(drop.width, 400);
    EXPECT_TRUE(drop.rightBorder && drop.resizable);
    EXPECT_FALSE(drop.colours || drop.icon || drop.tree);
    EXPECT_EQ(drop.pictureWidth, 100);
}

TEST(ListFormat, MalformedFormatsAreNotValid) {
    // The strings lack a width, leave the indent, tip or picture unclosed, or put a letter where
    // the indent number belongs.
    for (const char* bad : {"", "L(2)", "88L(2", "88L(x)", "88LQ'open", "88L@s10"})
        EXPECT_FALSE(rt::parseListFormat(bad).valid) << bad;
}

}  // namespace
