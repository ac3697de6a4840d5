/*
 * Holds the events of all of a thread's windows in one deque and lets them be taken window by
 * window. Posting checks the list of open windows and appends under the same mutex that closing a
 * window takes, so a window must be added before anything can be posted to it. Waiting and taking
 * are separate steps: waitFor() only reports that an event is there, and take() removes it.
 */
#include "EventQueue.h"

#include <algorithm>

namespace rt::detail {

bool EventQueue::post(WindowId window, Event event) {
    std::unique_lock lock(mutex_);
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) return false;
    push(window, std::move(event), lock);
    return true;
}

bool EventQueue::postToFirst(Event event) {
    std::unique_lock lock(mutex_);
    if (windows_.empty()) return false;
    push(windows_.front(), std::move(event), lock);
    return true;
}

void EventQueue::push(WindowId window, Event event, std::unique_lock<std::mutex>& lock) {
    events_.push_back({window, std::move(event)});
    // Released before notifying, so the woken thread does not run straight into a held mutex. The
    // caller's lock comes back unlocked.
    lock.unlock();
    posted_.notify_one();  // only the owner thread ever waits here
}

bool EventQueue::blocked(WindowId window) const {
    std::lock_guard lock(mutex_);
    // With windows 1, 2 and 3 open in that order, 1 and 2 are blocked; 3 is not, nor is a 4 that
    // is not open here.
    return !windows_.empty() && windows_.back() != window &&
           std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

void EventQueue::addWindow(WindowId window) {
    std::lock_guard lock(mutex_);
    windows_.push_back(window);
}

std::size_t EventQueue::removeWindow(WindowId window) {
    std::lock_guard lock(mutex_);
    std::erase(windows_, window);
    return std::erase_if(events_, [&](const Envelope& e) { return e.window == window; });
}

std::optional<Event> EventQueue::take(WindowId window) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(events_.begin(), events_.end(),
                           [&](const Envelope& e) { return e.window == window; });
    if (it == events_.end()) return std::nullopt;
    Event event = std::move(it->event);
    events_.erase(it);
    return event;
}

bool EventQueue::hasEventFor(WindowId window) const {
    std::lock_guard lock(mutex_);
    return queuedFor(window);
}

bool EventQueue::waitFor(WindowId window, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return queuedFor(window); };
    // The plain wait keeps time_point::max() out of the timed wait's clock arithmetic.
    if (deadline == kNoDeadline) {
        posted_.wait(lock, ready);
        return true;
    }
    return posted_.wait_until(lock, deadline, ready);
}

bool EventQueue::queuedFor(WindowId window) const {
    return std::any_of(events_.begin(), events_.end(),
                       [&](const Envelope& e) { return e.window == window; });
}

}  // namespace rt::detail
