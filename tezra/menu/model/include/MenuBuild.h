#pragma once

// Building the entry queue from the catalogue. The build asks what it needs
// to know of the suite through two questions, at the points where the menu
// reads the reduced-menu setting and asks the security library, so that the
// order of those reads and calls is the build's own.

#include <functional>
#include <string_view>

#include "MenuEntry.h"

namespace menu {

struct MenuQuestions {
    // Asked afresh once for each of the two groups the reduced menu leaves
    // out, as the build reaches it.
    std::function<bool()> reducedMenu;
    // May the user run the procedure with this key? Asked once for each help
    // row, in row order, and only when the build filters them.
    std::function<bool(std::string_view key)> mayRun;
};

// Appends the catalogue's rows to the (empty) queue, filling the record
// buffer field by field as it goes, then numbers and colours every row.
// A field a row does not set keeps what the row before left in the buffer.
void buildMenuTree(MenuQueue& rows, bool filterHelpRows, const MenuQuestions& ask);

}  // namespace menu
