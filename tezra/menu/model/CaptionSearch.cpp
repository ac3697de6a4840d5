#include "CaptionSearch.h"

#include "runtime/SearchFold.h"

namespace menu {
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
        for (std::size_t i = 0; i < length; ++i) caption[i] = rt::searchFold(bytes[i]);
        const std::string_view c(caption, length);
        if (exact ? c == folded : c.find(folded) != std::string_view::npos) {
            found.match = row;
            break;
        }
    }
    return found;
}

}  // namespace menu
