#pragma once

// The words a person sees on the controls that a caller names: for each
// name, the caption of the caller's control of that name (without the "&"
// of its shortcut), or, for one that shows no words, the name a screen
// reader gives it, or its tip; empty when the caller has no such control. Names match
// as the store matches them, whatever their case. Read on the caller's own
// thread, which owns `caller`; null gives no captions.

#include <string>
#include <vector>

#include "runtime/Window.h"

namespace koblib {

std::vector<std::string> callerCaptions(const rt::Window* caller,
                                        const std::vector<std::string>& names);

}  // namespace koblib
