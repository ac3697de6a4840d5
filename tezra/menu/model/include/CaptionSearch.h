#pragma once

// Finding a caption in the tree: whole caption or anywhere in it, with the
// search's own folding (runtime/SearchFold.h) on both sides.

#include <string>
#include <string_view>

#include "MenuEntry.h"

namespace menu {

struct CaptionFound {
    int match = 0;     // the first row from `first` on whose caption matches; 0: none
    int examined = 0;  // the last row looked at; 0 when `first` was past the end
};

// Looks at rows `first` to the last in turn, comparing each caption without
// trailing blanks with `folded` (already folded and trimmed), whole when
// `exact`, else anywhere in it. The queue and its buffer are only read.
CaptionFound findCaption(const MenuQueue& rows, int first, std::string_view folded, bool exact);

}  // namespace menu
