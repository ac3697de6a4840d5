#pragma once

// Internal: open windows by id, so that a post from any thread finds the
// owner's queue, and a post to a closed window is dropped.

#include <memory>

#include "ThreadState.h"

namespace rt::detail {

void registerWindow(WindowId window, std::shared_ptr<ThreadState> owner);
void unregisterWindow(WindowId window);
std::shared_ptr<ThreadState> ownerOf(WindowId window);

}  // namespace rt::detail
