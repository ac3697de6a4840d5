// The text, byte and record globals of KVOR: widths, cutting and padding,
// NUL-terminated texts, and GLO:QVARIA's byte layout.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "kvor.h"

namespace {

// The buffer is filled with 0x7F and then cut to the returned count, so a count larger than what
// was really copied would show up as stray 0x7F characters.
std::string getText(int global, std::size_t capacity = 512) {
    std::string out(capacity, '\x7F');
    out.resize(KVOR_GetText(global, out.data(), out.size()));
    return out;
}

// Passes the size explicitly, so NUL bytes inside the string reach KVOR.
void setText(int global, const std::string& text) {
    KVOR_SetText(global, text.data(), text.size());
}

struct FixedCase {
    KvorText global;
    std::size_t width;
};

constexpr FixedCase kFixed[] = {
    {GLO_BOTON, 40}, {GLO_TIPOPLT, 20}, {KOB_APLICACION, 12},
    {KOB_GRUPO, 4},  {KOB_PROCESO, 25}, {KOB_CNFOPCION, 60},
};

// The two NUL-terminated globals have no fixed width and answer 0.
TEST(KvorTextTest, WidthsOfEveryTextGlobal) {
    for (const auto& c : kFixed) EXPECT_EQ(KVOR_TextWidth(c.global), c.width) << c.global;
    EXPECT_EQ(KVOR_TextWidth(KOB_USUARIO), 0u);
    EXPECT_EQ(KVOR_TextWidth(KOB_OCULTAARBOL), 0u);
}

TEST(KvorTextTest, FixedWidthTextsAreCutAndPadded) {
    for (const auto& c : kFixed) {
        SCOPED_TRACE(c.global);
        // Seven characters too many, so a 12-wide text gets 19 and must keep the first 12.
        const std::string longer(c.width + 7, 'x');
        setText(c.global, longer);
        EXPECT_EQ(getText(c.global), longer.substr(0, c.width));

        // Written over a text full of x, so the blanks prove that the padding replaces old
        // characters and not just untouched space.
        setText(c.global, "ab");
        EXPECT_EQ(getText(c.global), "ab" + std::string(c.width - 2, ' '));

        // Leading blanks stay; any byte is kept, NUL included.
        const std::string bytes = std::string(" \x00\xFF\xD1", 4);
        // The string above is built with an explicit length of 4; without it, construction would
        // stop at the NUL and lose the last two bytes.
        setText(c.global, bytes);
        EXPECT_EQ(getText(c.global), bytes + std::string(c.width - 4, ' '));

        setText(c.global, "");
        EXPECT_EQ(getText(c.global), std::string(c.width, ' '));
    }
}

TEST(KvorTextTest, FixedWidthReadCopiesNoMoreThanTheCapacity) {
    setText(GLO_TIPOPLT, "abcdefghij");
    std::array<char, 8> out;
    out.fill('#');
    // The width is 20 but the capacity 5 wins: five bytes are copied, no NUL is added, and the
    // three # behind them stay.
    EXPECT_EQ(KVOR_GetText(GLO_TIPOPLT, out.data(), 5), 5u);
    EXPECT_EQ(std::string(out.data(), 8), "abcde###");
    EXPECT_EQ(KVOR_GetText(GLO_TIPOPLT, nullptr, 40), 0u);
}

TEST(KvorTextTest, NulTerminatedTextsStopAtTheFirstNulAndAtTheirLength) {
    struct Case {
        std::string given;
        std::size_t length;
        std::string kept;
    };
    const Case cases[] = {
        {"maria", 5, "maria"},
        {std::string("ab\0cd", 5), 5, "ab"},
        {"abcdef", 3, "abc"},                  // the length rules when there is no NUL
        {"  trailing  ", 12, "  trailing  "},  // nothing is trimmed
        {"\x80\xFF\xE1", 3, "\x80\xFF\xE1"},
        {std::string(kKvorNulTextCapacity + 20, 'u'), kKvorNulTextCapacity + 20,
         std::string(kKvorNulTextCapacity, 'u')},
        {"", 0, ""},
    };
    // The cases run in order on the same global, so each one also has to replace the text before
    // it; the empty one at the end must clear a full buffer.
    for (const int global : {KOB_USUARIO, KOB_OCULTAARBOL}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.kept);
            // A heap copy of exactly `length` bytes: a read past it is caught
            // by the address sanitizer.
            auto exact = std::make_unique<char[]>(c.length ? c.length : 1);
            std::memcpy(exact.get(), c.given.data(), c.length);
            KVOR_SetText(global, exact.get(), c.length);
            EXPECT_EQ(getText(global), c.kept);
        }
    }
}

TEST(KvorTextTest, NulTerminatedReadIsCutToTheCapacityAndTerminated) {
    setText(KOB_USUARIO, "supervisor");
    std::array<char, 8> out;
    out.fill('#');
    // Capacity 5 leaves room for four characters and the NUL at index 4; indexes 5 to 7 keep their
    // #.
    EXPECT_EQ(KVOR_GetText(KOB_USUARIO, out.data(), 5), 4u);
    EXPECT_EQ(std::string(out.data(), 8), std::string("supe\0###", 8));
    // With capacity 0 there is no room even for the terminator, so the s from the previous read
    // must survive.
    EXPECT_EQ(KVOR_GetText(KOB_USUARIO, out.data(), 0), 0u);
    EXPECT_EQ(out[0], 's');
}

TEST(KvorTextTest, NullDataClearsAndUnknownGlobalsAreIgnored) {
    setText(KOB_GRUPO, "ADM");
    // A null pointer counts as length 0 whatever length comes with it: the fixed text turns to
    // four blanks, the other becomes empty.
    KVOR_SetText(KOB_GRUPO, nullptr, 10);
    EXPECT_EQ(getText(KOB_GRUPO), "    ");
    setText(KOB_OCULTAARBOL, "1");
    KVOR_SetText(KOB_OCULTAARBOL, nullptr, 10);
    EXPECT_EQ(getText(KOB_OCULTAARBOL), "");

    // One number on each side of the valid range and one far beyond it. The read must leave the
    // buffer alone, without even a terminator.
    for (const int unknown : {-1, KOB_OCULTAARBOL + 1, 1000}) {
        KVOR_SetText(unknown, "x", 1);
        char out[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(KVOR_GetText(unknown, out, sizeof out), 0u);
        EXPECT_EQ(out[0], '#');
        EXPECT_EQ(KVOR_TextWidth(unknown), 0u);
    }
}

TEST(KvorByteTest, RightsAreKeptAndUnknownBytesIgnored) {
    const KvorByte rights[] = {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY};
    std::uint8_t value = 1;
    // The rights get the different values 1 to 4, so two of them sharing storage would be noticed
    // on reading back.
    for (const auto r : rights) KVOR_SetByte(r, value++);
    value = 1;
    for (const auto r : rights) EXPECT_EQ(KVOR_GetByte(r), value++);
    // Both numbers lie outside the known bytes, so the 9 is dropped and the reads below give 0.
    KVOR_SetByte(-1, 9);
    KVOR_SetByte(GlobalResponse + 1, 9);
    EXPECT_EQ(KVOR_GetByte(-1), 0);
    EXPECT_EQ(KVOR_GetByte(GlobalResponse + 1), 0);
}

// Reads the whole record and checks the count, so callers can compare any byte of it.
std::array<unsigned char, kQvariaSize> qvaria() {
    std::array<unsigned char, kQvariaSize> out{};
    EXPECT_EQ(KVOR_GetQvaria(out.data(), out.size()), kQvariaSize);
    return out;
}

TEST(KvorQvariaTest, WindowRequestIsSigned32LittleEndianAtOffset317) {
    struct Case {
        std::int32_t number;
        std::array<unsigned char, 4> bytes;
    };
    const Case cases[] = {
        {0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
        {INT32_MIN, {0x00, 0x00, 0x00, 0x80}},
        {0, {0, 0, 0, 0}},
    };
    // The 0xAA background makes a write outside the four bytes of the field visible.
    std::array<unsigned char, kQvariaSize> record;
    record.fill(0xAA);
    KVOR_SetQvaria(record.data(), record.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        KVOR_SetQvariaWindowRequest(c.number);
        const auto now = qvaria();
        for (std::size_t i = 0; i < kQvariaSize; ++i) {
            // The field covers bytes 317 to 320, lowest byte first: 0x12345678 puts 0x78 at 317
            // and 0x12 at 320.
            const bool field = i >= 317 && i < 321;
            ASSERT_EQ(now[i], field ? c.bytes[i - 317] : 0xAA) << "byte " << i;
        }
        EXPECT_EQ(KVOR_QvariaWindowRequest(), c.number);

        // And the other way: bytes written into the record are the number.
        record.fill(0);
        std::memcpy(record.data() + 317, c.bytes.data(), 4);
        KVOR_SetQvaria(record.data(), record.size());
        EXPECT_EQ(KVOR_QvariaWindowRequest(), c.number);
        // The next case sets only the four field bytes and expects 0xAA around them, so the
        // background has to be put back.
        record.fill(0xAA);
        KVOR_SetQvaria(record.data(), record.size());
    }
}

TEST(KvorQvariaTest, ShortRecordClearsTheRestAndLongOneIsCut) {
    std::array<unsigned char, kQvariaSize + 10> record;
    record.fill(0x55);
    // Ten bytes more than the record holds; the copy must stop at its size.
    KVOR_SetQvaria(record.data(), record.size());
    EXPECT_EQ(qvaria()[kQvariaSize - 1], 0x55);

    // Bytes 0 to 99 are given again and everything from 100 on is cleared. The window request at
    // 317 lies in the cleared part, so it reads 0 and not 0x55555555.
    KVOR_SetQvaria(record.data(), 100);
    const auto now = qvaria();
    EXPECT_EQ(now[99], 0x55);
    EXPECT_EQ(now[100], 0);
    EXPECT_EQ(KVOR_QvariaWindowRequest(), 0);

    std::array<unsigned char, 10> small;
    small.fill('#');
    // Six bytes fill indexes 0 to 5, so index 6 must keep its #.
    EXPECT_EQ(KVOR_GetQvaria(small.data(), 6), 6u);
    EXPECT_EQ(small[5], 0x55);
    EXPECT_EQ(small[6], '#');
}

}  // namespace
