#include "Search.h"

#include <array>

#include "MenuEntry.h"
#include "ProcedureData.h"
#include "runtime/Event.h"
#include "runtime/MessageBox.h"
#include "tezra_protocol.h"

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

void SearchTree(ProcedureData& data) {
    rt::Window& window = *data.window;
    const int first = data.searchFromFirstRow ? 1 : window.selected(LIST1) + 1;
    data.searchFromFirstRow = false;
    const bool exact = data.loc_exact != 0;
    // Trailing blanks go on both sides; leading ones stay.
    const std::string find = searchFold(data.loc_find.trimmed());

    // Captions are folded in place of loading every row: only the last row
    // examined ends in the buffer, as loading each in turn would leave it.
    int match = 0, examined = 0;
    const int rows = data.QPRC.count();
    char folded[kCaptionWidth];
    for (int row = first; row <= rows; ++row) {
        examined = row;
        // Rows lie far apart: ask for the captions a few rows ahead early.
        if (row + 8 <= rows) {
            const auto* ahead = data.QPRC.rowBytes(row + 8);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const auto* caption = reinterpret_cast<const char*>(data.QPRC.rowBytes(row));
        const std::size_t length = rt::rtrim({caption, kCaptionWidth}).size();
        for (std::size_t i = 0; i < length; ++i)
            folded[i] = static_cast<char>(kFold[static_cast<unsigned char>(caption[i])]);
        const std::string_view c(folded, length);
        if (exact ? c == find : c.find(find) != std::string_view::npos) {
            match = row;
            break;
        }
    }
    if (examined) data.QPRC.load(examined);
    if (match) {
        // A one-row list brings the selected row to the top of what shows.
        window.setControlHeight(LIST1, 1);
        window.select(LIST1, match);
        window.setControlHeight(LIST1, window.height() - window.controlY(LIST1) - 1);
        window.post(rt::Event::newSelection(LIST1));
        return;
    }

    const std::string text = "'" + std::string(data.loc_find.trimmed()) +
                             "' not found.\r\n\r\nContinue search from beginning?";
    if (rt::messageBox(&window, text, "Search results", rt::Icon::Question,
                       rt::kButtonYes | rt::kButtonNo, rt::kButtonNone, 0) == rt::kButtonYes) {
        window.select(LIST1, 1);
        data.searchFromFirstRow = true;
        window.post(rt::Event::accepted(LOC_FIND));
    }
}
