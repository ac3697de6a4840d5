#pragma once

// Internal: one thread's event queue. It also keeps which of the thread's
// windows are open, oldest first, so that a post racing with a window's close
// is either purged by the close or refused: nothing for a closed window stays
// behind.
//
// post(), postToFirst() and blocked() are thread-safe; the rest is for the
// owner thread. Events for one window leave in the order they were posted;
// taking the first event for one window leaves the others queued in order.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/Event.h"

namespace rt::detail {

class EventQueue {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

    // False, and nothing queued, when the window is not open on this queue.
    bool post(WindowId window, Event event);
    // Posts to the oldest open window; false when none is open.
    bool postToFirst(Event event);
    // True when the window is open here and a newer one is open above it.
    bool blocked(WindowId window) const;

    void addWindow(WindowId window);
    // Forgets the window and drops its queued events; answers how many.
    std::size_t removeWindow(WindowId window);
    // Takes the first event for the window, if one is queued.
    std::optional<Event> take(WindowId window);
    bool hasEventFor(WindowId window) const;
    // Blocks until an event for the window is queued; false when the
    // deadline passed first.
    bool waitFor(WindowId window, Clock::time_point deadline);

  private:
    struct Envelope {
        WindowId window;
        Event event;
    };
    bool queuedFor(WindowId window) const;  // mutex_ held
    void push(WindowId window, Event event, std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Envelope> events_;
    std::vector<WindowId> windows_;
};

}  // namespace rt::detail
