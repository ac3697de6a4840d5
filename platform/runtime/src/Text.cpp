/*
 * Converts text between Windows-1252 and UTF-8, and trims and uppercases Windows-1252 text without
 * using the locale. Both directions share one table for bytes 0x80 to 0x9F; the other bytes equal
 * their code points.
 */
#include "runtime/Text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace rt {
namespace {

// Unicode code points of Windows-1252 bytes 0x80..0x9F. The undefined bytes
// keep their own value (C1 controls) so nothing is lost in a round trip.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t codePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

bool byteOf(char32_t cp, char& out) {
    // Code points 0x80 to 0x9F must go through the table: U+0081 is found at index 1 and gives
    // byte 0x81, but U+0080 has no entry and fails.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = static_cast<char>(cp);
        return true;
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Three bytes are enough, because the table's largest code point is 0x2122. For example, 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string_view rtrim(std::string_view text) {
    // Fixed-width fields are mostly padding: skip it eight blanks at a time.
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    std::size_t end = text.size();
    while (end >= 8) {
        // Copied because the address may be unaligned. Byte order does not matter, as all eight
        // bytes compared are equal.
        std::uint64_t word;
        std::memcpy(&word, text.data() + end - 8, sizeof word);
        if (word != kBlanks) break;
        end -= 8;
    }
    while (end > 0 && text[end - 1] == ' ') --end;
    return text.substr(0, end);
}

char upper1252(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
    // These capitals lie 0x20 lower. 0xF7 is the division sign, and 0xDF, which has no capital in
    // this code page, falls outside the range and stays as it is.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
    switch (b) {
        case 0x9A:
            return static_cast<char>(0x8A);  // š
        case 0x9C:
            return static_cast<char>(0x8C);  // œ
        case 0x9E:
            return static_cast<char>(0x8E);  // ž
        case 0xFF:
            return static_cast<char>(0x9F);  // ÿ
        default:
            return c;
    }
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper1252(c);
    return out;
}

// Trailing blanks do not count, so a padded field equals its bare text; leading blanks still do.
bool equalTrimmed(std::string_view a, std::string_view b) {
    return rtrim(a) == rtrim(b);
}

std::string toUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 4);
    for (char c : cp1252) appendUtf8(out, codePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string fromUtf8(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        }
        // A stray continuation byte leaves the length at 0, and a sequence cut off by the end of
        // the input fails here before any byte past it is read.
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        char byte = replacement;
        if (valid && !byteOf(cp, byte)) byte = replacement;
        out.push_back(byte);
        // After an invalid lead only one byte is skipped, so the cut-off sequence E2 82 gives two
        // replacements. A well-formed character without a Windows-1252 byte gives one.
        i += valid ? length : 1;
    }
    return out;
}

}  // namespace rt
