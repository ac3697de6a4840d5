/*
 * Maps window ids to the state of the thread that owns each window, and routes events through that
 * map. A post to a window looks up its owner here, a post to a thread finds the state by number,
 * and both end in the same step, which wakes the backend or counts a drop. The mutex guards the
 * map alone and is released before a queue is touched.
 */
#include "WindowRegistry.h"

#include <atomic>
#include <unordered_map>

#include "runtime/Backend.h"

namespace rt {
namespace detail {
namespace {

struct Windows {
    std::mutex mutex;
    std::unordered_map<WindowId, std::shared_ptr<ThreadState>> owners;
};

Windows& windows() {
    static auto* w = new Windows;  // outlives every thread that may still post
    return *w;
}

std::atomic<std::uint64_t> dropped{0};

}  // namespace

void registerWindow(WindowId window, std::shared_ptr<ThreadState> owner) {
    auto& w = windows();
    std::lock_guard lock(w.mutex);
    w.owners[window] = std::move(owner);
}

void unregisterWindow(WindowId window) {
    auto& w = windows();
    std::lock_guard lock(w.mutex);
    w.owners.erase(window);
}

// Returns its own reference, taken under the lock, so the state stays alive for the caller even if
// the window is unregistered right after. An unknown id gives null, which post turns into a
// counted drop.
std::shared_ptr<ThreadState> ownerOf(WindowId window) {
    auto& w = windows();
    std::lock_guard lock(w.mutex);
    auto it = w.owners.find(window);
    return it == w.owners.end() ? nullptr : it->second;
}

void countDropped(std::uint64_t n) {
    dropped.fetch_add(n, std::memory_order_relaxed);
}

}  // namespace detail

namespace {

// A posted event wakes the owner's wait, and a backend that pumps the
// owner's GUI loop instead.
bool delivered(bool queued) {
    if (!queued) {
        detail::countDropped();
        return false;
    }
    if (auto* b = backend()) b->wake();
    return true;
}

}  // namespace

void post(WindowId window, Event event) {
    if (event.sender == 0) event.sender = currentThread();
    auto owner = detail::ownerOf(window);
    delivered(owner && owner->events.post(window, std::move(event)));
}

bool postToThread(ThreadNumber thread, Event event) {
    if (event.sender == 0) event.sender = currentThread();
    auto owner = detail::find(thread);
    return delivered(owner && owner->events.postToFirst(std::move(event)));
}

std::uint64_t droppedEvents() {
    return detail::dropped.load(std::memory_order_relaxed);
}

}  // namespace rt
