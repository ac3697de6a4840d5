#include "CaptionSearch.h"

#include <array>

namespace menu {
namespace {

constexpr std::array<unsigned char, 256> makeFoldTable() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 0x20);
    struct Fold {
        const char* letters;
        unsigned char plain;
    };
    // Capitals and small letters of each plain letter, as Windows-1252 bytes.
    constexpr Fold folds[] = {
        {"\xC0\xC1\xC2\xC3\xC4\xC5\xE0\xE1\xE2\xE3\xE4\xE5", 'A'},
        {"\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB", 'E'},
        {"\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF", 'I'},
        {"\xD2\xD3\xD4\xD5\xD6\xD8\xF2\xF3\xF4\xF5\xF6\xF8", 'O'},
        {"\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC", 'U'},
        {"\xD1\xF1", 'N'},
        {"\xC7\xE7", 'C'},
        {"\xDD\xFD\xFF\x9F", 'Y'},
        {"\x8A\x9A", 'S'},
        {"\x8E\x9E", 'Z'},
    };
    for (const auto& f : folds)
        for (const char* p = f.letters; *p; ++p) t[static_cast<unsigned char>(*p)] = f.plain;
    // Letters without a plain form take their capital.
    t[0x9C] = 0x8C;  // œ
    t[0xE6] = 0xC6;  // æ
    t[0xF0] = 0xD0;  // ð
    t[0xFE] = 0xDE;  // þ
    return t;
}

constexpr auto kFold = makeFoldTable();

}  // namespace

std::string searchFold(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    return out;
}

CaptionFound findCaption(const MenuQueue& rows, int first, std::string_view folded, bool exact) {
    // Captions are folded straight from the rows: loading each in turn would
    // only cost time.
    CaptionFound found;
    const int count = rows.count();
    char caption[kCaptionWidth];
    for (int row = first; row <= count; ++row) {
        found.examined = row;
        // Rows lie far apart: ask for the captions a few rows ahead early.
        if (row + 8 <= count) {
            const auto* ahead = rows.rowBytes(row + 8);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const auto* bytes = reinterpret_cast<const char*>(rows.rowBytes(row));
        const std::size_t length = rt::rtrim({bytes, kCaptionWidth}).size();
        for (std::size_t i = 0; i < length; ++i)
            caption[i] = static_cast<char>(kFold[static_cast<unsigned char>(bytes[i])]);
        const std::string_view c(caption, length);
        if (exact ? c == folded : c.find(folded) != std::string_view::npos) {
            found.match = row;
            break;
        }
    }
    return found;
}

}  // namespace menu
