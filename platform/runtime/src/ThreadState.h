#pragma once

// Internal: what the runtime keeps for each thread, shared by the thread,
// event and window code.

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/Event.h"
#include "runtime/Thread.h"

namespace rt {
class Window;
}

namespace rt::detail {

inline constexpr int kMaxSlots = 64;

struct Envelope {
    WindowId window;
    Event event;
};

struct ThreadState {
    explicit ThreadState(ThreadNumber n) : number(n) {}

    const ThreadNumber number;

    // Guards events, windows and inbox.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable notified;
    std::deque<Envelope> events;
    std::vector<WindowId> windows;  // open windows of the thread, oldest first
    std::deque<Notification> inbox;
    // The same windows as objects; touched by the owner thread only.
    std::vector<Window*> windowObjects;

    // Slot values are read without a lock by the owner thread; a slot being
    // freed exchanges them for null.
    std::array<std::atomic<void*>, kMaxSlots> slots{};
};

// The calling thread's state, created on first use.
ThreadState& current();
// The state of a living thread, or null.
std::shared_ptr<ThreadState> find(ThreadNumber number);

// Counts an event dropped because its window had closed.
void countDropped(std::uint64_t n = 1);

}  // namespace rt::detail
