#pragma once

// Internal: a window's snapshot made from its state, on the owner thread.

#include <cstdint>
#include <vector>

#include "ControlState.h"
#include "runtime/Snapshot.h"

namespace rt {
class Window;
}

namespace rt::detail {

SnapshotPtr buildSnapshot(const Window& window, const std::vector<ControlState>& controls,
                          std::uint64_t serial, bool blocked);

}  // namespace rt::detail
