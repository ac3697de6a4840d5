#pragma once

// Internal: what the runtime keeps for each thread, shared by the thread,
// event and window code.

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "EventQueue.h"
#include "Inbox.h"
#include "runtime/Thread.h"

namespace rt {
class Window;
}

namespace rt::detail {

inline constexpr int kMaxSlots = 64;

struct ThreadState {
    explicit ThreadState(ThreadNumber n) : number(n) {}

    const ThreadNumber number;
    EventQueue events;
    Inbox inbox;
    // The thread's open windows as objects, oldest first; owner thread only.
    std::vector<Window*> windowObjects;

    // Slot values are read without a lock by the owner thread; a slot being
    // freed exchanges them for null.
    std::array<std::atomic<void*>, kMaxSlots> slots{};
};

// The calling thread's state, created on first use.
ThreadState& current();
// The state of a living thread, or null.
std::shared_ptr<ThreadState> find(ThreadNumber number);
// Every living thread's state.
std::vector<std::shared_ptr<ThreadState>> livingThreads();

// Destroys a thread's slot values; runs while their libraries are loaded.
void releaseSlots(ThreadState& state);

// Counts an event dropped because its window had closed.
void countDropped(std::uint64_t n = 1);

}  // namespace rt::detail
