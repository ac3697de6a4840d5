#pragma once

// Expanding and collapsing the whole tree. The sign of a row's LEVEL is its
// state: negative is collapsed. Only LEVEL changes; the record buffer is left
// as it was.

#include "MenuEntry.h"

namespace menu {

// Every row followed by a deeper one ends collapsed, every other expanded.
void collapseAll(MenuQueue& rows);
// Every row expanded.
void expandAll(MenuQueue& rows);

}  // namespace menu
