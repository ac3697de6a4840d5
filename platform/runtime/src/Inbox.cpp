/*
 * Hands notifications from the sending threads to the owner, oldest first. Both ways of taking
 * lock the mutex and then share takeLocked(), which must not lock it again.
 */
#include "Inbox.h"

namespace rt::detail {

void Inbox::push(const Notification& notification) {
    {
        std::lock_guard lock(mutex_);
        notifications_.push_back(notification);
    }
    arrived_.notify_one();  // only the owner thread ever waits here
}

std::optional<Notification> Inbox::take() {
    std::lock_guard lock(mutex_);
    return takeLocked();
}

std::optional<Notification> Inbox::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The queue is checked before sleeping, so a waiting notification is returned at once even
    // with a zero timeout, and a spurious wakeup does not end the wait.
    if (!arrived_.wait_for(lock, timeout, [&] { return !notifications_.empty(); }))
        return std::nullopt;
    return takeLocked();
}

std::optional<Notification> Inbox::takeLocked() {
    if (notifications_.empty()) return std::nullopt;
    Notification n = notifications_.front();
    notifications_.pop_front();
    return n;
}

}  // namespace rt::detail
