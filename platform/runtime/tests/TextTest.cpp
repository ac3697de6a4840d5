/*
 * Pins down the text helpers for Windows-1252 bytes: capitals, trimming, fixed-width and
 * NUL-terminated fields, conversion to and from UTF-8, and folding for searches. The cases lean
 * towards the edges, such as letters without a capital, bytes the code page leaves undefined, text
 * that is too long and sequences that are cut short. Accented input is written as byte escapes, so
 * the encoding of the source does not matter.
 */
#include <gtest/gtest.h>

#include "runtime/SearchFold.h"
#include "runtime/Text.h"

namespace {

TEST(Text, UpperCaseKnowsTheWindows1252Letters) {
    struct Case {
        unsigned char in, out;
    } cases[] = {
        {'a', 'A'},   {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {' ', ' '}, {0xE1, 0xC1},  // á
        {0xE9, 0xC9},                                                                // é
        {0xF1, 0xD1},                                                                // ñ
        {0xFE, 0xDE},                                                                // þ
        {0x9A, 0x8A},                                                                // š
        {0x9C, 0x8C},                                                                // œ
        {0x9E, 0x8E},                                                                // ž
        {0xFF, 0x9F},                                                                // ÿ
        {0xF7, 0xF7},  // ÷ is no letter
        {0xDF, 0xDF},  // ß has no capital here
        {0xB5, 0xB5},  // µ neither
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<unsigned char>(rt::upper1252(static_cast<char>(c.in))), c.out)
            << "byte " << int(c.in);
    EXPECT_EQ(rt::upper("Grabaci\xF3n de Tablas Gen\xE9ricas"),
              "GRABACI\xD3N DE TABLAS GEN\xC9RICAS");
}

TEST(Text, TrimmingKeepsLeadingBlanks) {
    EXPECT_EQ(rt::rtrim("  Ayuda  "), "  Ayuda");
    EXPECT_EQ(rt::rtrim("    "), "");
    EXPECT_TRUE(rt::equalTrimmed("Ayuda   ", "Ayuda"));
    EXPECT_FALSE(rt::equalTrimmed(" Ayuda", "Ayuda"));
}

TEST(Text, FixedTextCutsPadsAndComparesWithoutTrailingBlanks) {
    rt::FixedText<5> t("abcdefg");
    EXPECT_EQ(t.view(), "abcde");
    t.set("ab");
    EXPECT_EQ(t.view(), "ab   ");
    EXPECT_EQ(t.trimmed(), "ab");
    EXPECT_TRUE(t == "ab");
    EXPECT_TRUE(t == rt::FixedText<5>("ab "));
    // Positions count from 1; 0 and 99 lie outside the five characters and give a blank instead of
    // failing.
    EXPECT_EQ(t.at(1), 'a');
    EXPECT_EQ(t.at(5), ' ');
    EXPECT_EQ(t.at(0), ' ');
    EXPECT_EQ(t.at(99), ' ');
    EXPECT_TRUE(rt::FixedText<3>().blank());
    // A field takes exactly its length and needs no alignment, so it can sit inside packed records
    // without padding.
    static_assert(sizeof(rt::FixedText<41>) == 41 && alignof(rt::FixedText<41>) == 1);
}

TEST(Text, NulTerminatedTextStopsAtTheFirstNul) {
    // The length of 13 covers 7 letters, the NUL and 5 more letters; without it the view would end
    // at the NUL before NulText saw the rest.
    rt::NulText t(std::string_view("usuario\0resto", 13));
    EXPECT_EQ(t.view(), "usuario");
    EXPECT_STREQ(t.c_str(), "usuario");
}

TEST(Text, Utf8ConversionIsLosslessForEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(rt::fromUtf8(rt::toUtf8(all)), all);
    EXPECT_EQ(rt::toUtf8("\xE1"), "\xC3\xA1");      // á
    EXPECT_EQ(rt::toUtf8("\x80"), "\xE2\x82\xAC");  // €
    EXPECT_EQ(rt::toUtf8("\x81"), "\xC2\x81");      // undefined: its C1 code point
    EXPECT_EQ(rt::fromUtf8("\xE4\xB8\xAD"), "?");   // no Windows-1252 form
    EXPECT_EQ(rt::fromUtf8("a\xC3"), "a?");         // cut sequence
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    // The third argument replaces the default question mark.
    EXPECT_EQ(rt::fromUtf8("\xFF"
                           "b",
                           '#'),
              "#b");  // not UTF-8 at all
}

TEST(SearchFold, FoldsAccentsAwayAndLettersToCapitals) {
    EXPECT_EQ(rt::searchFold("Grabaci\xF3n de Tablas Gen\xE9ricas"),
              "GRABACION DE TABLAS GENERICAS");
    EXPECT_EQ(rt::searchFold("Compa\xF1ias"), "COMPANIAS");
    // Ten bytes fold one for one: À and å to A, Ç and ç to C, Ñ to N, ø to O, ÿ to Y, š to S, ž to
    // Z and Ý to Y.
    EXPECT_EQ(rt::searchFold("\xC0\xE5\xC7\xE7\xD1\xF8\xFF\x9A\x9E\xDD"), "AACCNOYSZY");
    EXPECT_EQ(rt::searchFold("\xE6\xF0\xFE\x9C"), "\xC6\xD0\xDE\x8C");  // no plain form: capital
    EXPECT_EQ(rt::searchFold("  x1!"), "  X1!");                        // leading blanks stay
}

}  // namespace
