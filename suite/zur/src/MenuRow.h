#pragma once

// One row of a menu's entry queue, read straight from its record bytes. The
// layout is the suite's, binding byte for byte: 443 bytes, packed, numbers
// signed 32-bit little-endian, texts blank-padded Windows-1252. ZUR reads the
// bytes itself so that it depends on no C++ type of the menu that lends the
// queue. Thread-safe: it only reads the bytes it is given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zur {

inline constexpr std::size_t kMenuRecordSize = 443;

// Deeper rows are reported instead of placed: a real menu is three levels
// deep, and a wild level must not make the document open lists without end.
inline constexpr std::int64_t kMaxDepth = 32;

struct MenuRow {
    // Texts point into the record, trailing blanks removed.
    std::string_view texto;
    std::string_view orden;
    std::string_view procedimiento;
    std::string_view proceso;
    std::string_view modulo;
    std::int32_t level = 0;

    // What cannot be read as given, in Windows-1252 for the document.
    std::vector<std::string> problems;
    // False when the level gives no place in the tree (0 or too deep).
    bool placeable = false;
    bool numbered = false;  // ORDEN is three digits

    // |LEVEL|, widened so that the most negative level has one.
    std::int64_t depth() const { return level < 0 ? -std::int64_t{level} : level; }
};

// `record` must hold kMenuRecordSize bytes.
MenuRow readMenuRow(const std::byte* record);

}  // namespace zur
