#pragma once

// How a control hands a person's action to its window. The window answers
// false while it applies a snapshot: the change came from the program, and
// posting it would echo back as an event it never asked for.

#include <functional>

#include "runtime/Event.h"

namespace rt {

using QtPost = std::function<bool(Event)>;

}  // namespace rt
