/*
 * Forwards backend calls to the inner backend while keeping, under one mutex, the open windows,
 * the ids that have waited and the closing flag. The mutex is released before the inner backend,
 * rt::post or the first-wait callback runs, so any of these may call back into this object without
 * deadlock.
 */
#include "HostBackend.h"

#include <algorithm>

#include "runtime/Event.h"
#include "runtime/Window.h"

HostBackend::HostBackend(rt::Backend& inner, FirstWait firstWait)
    : inner_(inner), firstWait_(std::move(firstWait)) {}

std::vector<HostBackend::OpenWindow> HostBackend::openWindows() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void HostBackend::closeAll() {
    std::vector<OpenWindow> windows;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        windows = open_;
    }
    std::for_each(windows.rbegin(), windows.rend(),
                  [](const OpenWindow& w) { rt::post(w.id, rt::Event::close()); });
}

bool HostBackend::closing() const {
    std::lock_guard lock(mutex_);
    return closing_;
}

void HostBackend::windowOpened(const rt::Window& window) {
    inner_.windowOpened(window);
    bool close;
    {
        std::lock_guard lock(mutex_);
        open_.push_back({window.id(), window.thread(), {}});
        // Read under the same lock as the push: the window is either in the copy closeAll() takes
        // or sees the flag here, so it can't miss its close event.
        close = closing_;
    }
    if (close) rt::post(window.id(), rt::Event::close());
}

void HostBackend::windowClosed(rt::WindowId window) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(open_, [&](const OpenWindow& w) { return w.id == window; });
        // Forgetting the id lets a later window that reuses it count as waiting for the first
        // time.
        waited_.erase(window);
    }
    inner_.windowClosed(window);
}

void HostBackend::snapshotPublished(const rt::SnapshotPtr& snapshot) {
    {
        std::lock_guard lock(mutex_);
        for (OpenWindow& w : open_)
            if (w.id == snapshot->window) w.title = snapshot->title;
    }
    inner_.snapshotPublished(snapshot);
}

rt::IdleAction HostBackend::idle(rt::Window& window) {
    const rt::IdleAction action = inner_.idle(window);
    if (action != rt::IdleAction::Wait) return action;
    bool first;
    {
        std::lock_guard lock(mutex_);
        // insert() reports true just for an id not yet in the set, so later waits skip the
        // callback.
        first = waited_.insert(window.id()).second;
    }
    if (first && firstWait_) firstWait_(window.id(), window.thread());
    return action;
}

std::optional<rt::Button> HostBackend::messageBox(const rt::MessageBoxRequest& request) {
    if (closing()) return std::nullopt;
    return inner_.messageBox(request);
}

void HostBackend::keyPressed(rt::WindowId window, int key) {
    inner_.keyPressed(window, key);
}

bool HostBackend::pumpsCurrentThread() {
    return inner_.pumpsCurrentThread();
}

void HostBackend::pumpUntil(const std::function<bool()>& ready) {
    inner_.pumpUntil(ready);
}

void HostBackend::wake() {
    inner_.wake();
}
