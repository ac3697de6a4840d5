#include <atomic>
#include <unordered_map>

#include "WindowRegistry.h"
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

std::shared_ptr<ThreadState> ownerOf(WindowId window) {
    auto& w = windows();
    std::lock_guard lock(w.mutex);
    auto it = w.owners.find(window);
    return it == w.owners.end() ? nullptr : it->second;
}

void enqueue(ThreadState& owner, WindowId window, Event event) {
    {
        std::lock_guard lock(owner.mutex);
        owner.events.push_back({window, std::move(event)});
    }
    owner.wake.notify_all();
    if (auto* b = backend()) b->wake();
}

void countDropped(std::uint64_t n) {
    dropped.fetch_add(n, std::memory_order_relaxed);
}

}  // namespace detail

void post(WindowId window, Event event) {
    if (event.sender == 0) event.sender = currentThread();
    auto owner = detail::ownerOf(window);
    if (!owner) {
        detail::countDropped();
        return;
    }
    detail::enqueue(*owner, window, std::move(event));
}

bool postToThread(ThreadNumber thread, Event event) {
    if (event.sender == 0) event.sender = currentThread();
    auto owner = detail::find(thread);
    WindowId target = 0;
    if (owner) {
        std::lock_guard lock(owner->mutex);
        if (!owner->windows.empty()) target = owner->windows.front();
    }
    if (!target) {
        detail::countDropped();
        return false;
    }
    detail::enqueue(*owner, target, std::move(event));
    return true;
}

std::uint64_t droppedEvents() {
    return detail::dropped.load(std::memory_order_relaxed);
}

}  // namespace rt
