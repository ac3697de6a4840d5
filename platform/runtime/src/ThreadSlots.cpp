/*
 * Gives each thread its own value in a limited set of process-wide slots. The definitions sit
 * behind one mutex, while the values are atomics in each thread's state, made on first read.
 * Create and destroy functions are called without the mutex, so they may use slots themselves.
 */
#include "runtime/ThreadSlots.h"

#include <mutex>

#include "ThreadState.h"

namespace rt {
namespace detail {
namespace {

struct SlotDefinition {
    bool live = false;
    std::function<void*()> create;
    std::function<void(void*)> destroy;
};

// Never destroyed: threads may still end after static destructors have run,
// and their exit path releases their slots.
struct Slots {
    std::mutex mutex;
    std::array<SlotDefinition, kMaxSlots> definitions;
};

Slots& slots() {
    static auto* s = new Slots;
    return *s;
}

}  // namespace

void releaseSlots(ThreadState& state) {
    auto& s = slots();
    for (int i = 0; i < kMaxSlots; ++i) {
        // The exchange lets just one side get the value if freeThreadSlot() runs at the same time,
        // so it is not destroyed twice.
        void* value = state.slots[i].exchange(nullptr);
        if (!value) continue;
        std::function<void(void*)> destroy;
        {
            std::lock_guard lock(s.mutex);
            if (s.definitions[i].live) destroy = s.definitions[i].destroy;
        }
        if (destroy) destroy(value);
    }
}

}  // namespace detail

SlotId allocateThreadSlot(std::function<void*()> create, std::function<void(void*)> destroy) {
    auto& s = detail::slots();
    SlotId id = -1;
    {
        std::lock_guard lock(s.mutex);
        for (int i = 0; i < detail::kMaxSlots; ++i) {
            if (!s.definitions[i].live) {
                s.definitions[i] = {true, std::move(create), std::move(destroy)};
                id = i;
                break;
            }
        }
    }
    // Makes the calling thread's value at once. The lock must be gone by now, since
    // threadSlotValue() takes it again.
    if (id >= 0) threadSlotValue(id);
    return id;
}

void* threadSlotValue(SlotId slot) {
    if (slot < 0 || slot >= detail::kMaxSlots) return nullptr;
    auto& state = detail::current();
    if (void* value = state.slots[slot].load(std::memory_order_acquire)) return value;
    std::function<void*()> create;
    {
        auto& s = detail::slots();
        std::lock_guard lock(s.mutex);
        if (!s.definitions[slot].live) return nullptr;
        create = s.definitions[slot].create;
    }
    void* value = create ? create() : nullptr;
    // A null result is not remembered as made: the next read calls create again.
    state.slots[slot].store(value, std::memory_order_release);
    return value;
}

void freeThreadSlot(SlotId slot) {
    if (slot < 0 || slot >= detail::kMaxSlots) return;
    auto& s = detail::slots();
    std::function<void(void*)> destroy;
    {
        std::lock_guard lock(s.mutex);
        if (!s.definitions[slot].live) return;
        destroy = std::move(s.definitions[slot].destroy);
        s.definitions[slot] = {};
    }
    // The freeing thread destroys the values of all living threads, so destroy must not rely on
    // running in the value's own thread.
    for (auto& state : detail::livingThreads()) {
        void* value = state->slots[slot].exchange(nullptr);
        if (value && destroy) destroy(value);
    }
}

}  // namespace rt
