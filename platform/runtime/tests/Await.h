#pragma once

// Waits in the runtime's tests end after a few seconds, so that a lost event
// fails at once and names what was awaited, not at CTest's timeout.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "runtime/Window.h"

namespace rt::testing {

inline constexpr std::chrono::seconds kAwait{5};

// The window's next event, or a test failure saying what did not come.
inline std::optional<Event> awaitEvent(Window& window, std::string_view awaited) {
    auto event = window.waitEvent(std::chrono::steady_clock::now() + kAwait);
    if (!event) ADD_FAILURE() << "no event within " << kAwait.count() << " s; awaited " << awaited;
    return event;
}

}  // namespace rt::testing
