#pragma once

// Internal: what a window keeps for one of its controls, beside its layout:
// the state the program set, what it is bound to, and what a person typed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/Layout.h"
#include "runtime/Queue.h"

namespace rt::detail {

enum class Binding : std::uint8_t { None, Text, Byte, Queue };

struct ControlState {
    const ControlLayout* layout = nullptr;
    bool hidden = false;
    bool disabled = false;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
    int selected = 0;
    int rowHeight = 0;

    Binding binding = Binding::None;
    char* textData = nullptr;
    std::size_t textWidth = 0;
    std::uint8_t* byte = nullptr;
    QueueBase* queue = nullptr;
    ListFormat format;

    bool pending = false;  // typed but not confirmed
    std::string pendingText;
};

// Where a list row's fields after its text begin, as the list's format lays
// them out: the four colours, the icon, then the tree level, each present
// only when the format has it.
struct RowFieldOffsets {
    std::size_t colours = 0, icon = 0, level = 0;
};
inline RowFieldOffsets rowFieldOffsets(const ControlState& c) {
    RowFieldOffsets at;
    at.colours = c.textWidth;
    at.icon = at.colours + (c.format.colours ? 16 : 0);
    at.level = at.icon + (c.format.icon ? 4 : 0);
    return at;
}

// A signed 32-bit field of a list row, which need not be aligned.
inline std::int32_t readInt(const std::byte* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace rt::detail
