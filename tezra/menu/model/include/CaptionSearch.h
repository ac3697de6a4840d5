#pragma once

// Finding a caption in the tree: whole caption or anywhere in it, with the
// search's own folding on both sides.

#include <string>
#include <string_view>

#include "MenuEntry.h"

namespace menu {

// The search's folding: every Windows-1252 letter with a diacritic to its
// plain capital (á→A, ñ→N, ç→C, ...), every other letter to its capital.
// Keys and dispatch do not use it.
std::string searchFold(std::string_view text);

struct CaptionFound {
    int match = 0;     // the first row from `first` on whose caption matches; 0: none
    int examined = 0;  // the last row looked at; 0 when `first` was past the end
};

// Looks at rows `first` to the last in turn, comparing each caption without
// trailing blanks with `folded` (already folded and trimmed), whole when
// `exact`, else anywhere in it. The queue and its buffer are only read.
CaptionFound findCaption(const MenuQueue& rows, int first, std::string_view folded, bool exact);

}  // namespace menu
