#pragma once

// What a window looks like between two events. The owner thread publishes an
// immutable snapshot each time it is about to wait, and before a message box
// or a nested procedure; a backend draws only from snapshots and never reads
// module data.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Event.h"
#include "runtime/Layout.h"

namespace rt {

struct RowSnapshot {
    std::string text;  // Windows-1252, trailing blanks removed
    Colour normalFg = kNoColour, normalBg = kNoColour;
    Colour selectedFg = kNoColour, selectedBg = kNoColour;
    std::int32_t icon = 0;
    std::int32_t level = 1;  // depth is the absolute value; negative = collapsed
};

struct ControlSnapshot {
    int number = 0;
    ControlKind kind = ControlKind::Prompt;
    bool hidden = false;
    bool disabled = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;               // caption, or an entry's current value (Windows-1252)
    int value = -1;                 // check box: 1 ticked, 0 not
    int selected = 0;               // lists: selected row, 0 none
    int rowHeight = 0;              // lists: 0 = the list's own
    std::vector<RowSnapshot> rows;  // lists: every row of the bound queue
};

struct WindowSnapshot {
    std::uint64_t serial = 0;  // grows with every snapshot of this window
    WindowId window = 0;
    ThreadNumber thread = 0;
    std::string title;
    bool hidden = false;
    bool blocked = false;  // a nested window runs on the owner thread
    bool active = false;
    int activations = 0;  // how often the program asked to activate it so far
    unsigned dockable = kDockNone;
    DockPosition docked = DockPosition::NotDocked;
    int width = 0, height = 0;
    int focus = 0;
    int focusRequests = 0;  // how often the program gave a control the focus so far
    std::map<int, int> properties;
    std::vector<ControlSnapshot> controls;  // in layout order

    const ControlSnapshot* control(int number) const {
        for (const auto& c : controls)
            if (c.number == number) return &c;
        return nullptr;
    }
};

using SnapshotPtr = std::shared_ptr<const WindowSnapshot>;

}  // namespace rt
