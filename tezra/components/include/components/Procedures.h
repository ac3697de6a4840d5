#pragma once

// The procedures of the sibling modules and of KOBLIB that the menu starts,
// named by their exported names ("TPOL_CONFIG"). Thread-safe.

#include <cstddef>
#include <string_view>

#include "runtime/Thread.h"

namespace rt {
class QueueBase;
}

namespace components {

// Starts the procedure on a new thread asking for `stackSize` bytes of stack
// and returns the thread's number, or 0 when it could not start. The first
// form is for a procedure without an argument, the second for one that takes
// a text; a name that is not an entry point of that kind starts nothing and
// gives 0.
rt::ThreadNumber start(std::string_view procedure, std::size_t stackSize);
rt::ThreadNumber start(std::string_view procedure, std::size_t stackSize,
                       std::string_view argument);

// Calls a procedure that takes two texts and a queue (ZUR_GENAYUDA, which
// writes a help document of a menu from its entry queue) on the calling
// thread, and returns when it does. The queue is only read, and only during
// the call. A name that is not such an entry point calls nothing.
void call(std::string_view procedure, std::string_view first, std::string_view second,
          rt::QueueBase& entries);

}  // namespace components
