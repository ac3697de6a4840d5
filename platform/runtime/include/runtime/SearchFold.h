#pragma once

// The search's folding, for every search a person types: each Windows-1252
// letter with a diacritic to its plain capital (á→A, ñ→N, ç→C, ...), every
// other letter to its capital, anything else as it is. Keys and dispatch do
// not use it. A table, so that a scan over many captions folds inline.

#include <array>
#include <string>
#include <string_view>

namespace rt {

namespace detail {

constexpr std::array<unsigned char, 256> makeSearchFoldTable() {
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

}  // namespace detail

inline constexpr std::array<unsigned char, 256> kSearchFold = detail::makeSearchFoldTable();

inline char searchFold(char c) {
    return static_cast<char>(kSearchFold[static_cast<unsigned char>(c)]);
}

inline std::string searchFold(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = searchFold(c);
    return out;
}

}  // namespace rt
