#pragma once

// Internal: one thread's notifications, in the order they were sent. push()
// may come from any thread; taking is for the owner thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "runtime/Notifications.h"

namespace rt::detail {

class Inbox {
  public:
    void push(const Notification& notification);
    std::optional<Notification> take();
    // Waits for a notification; nullopt when the timeout passed first.
    std::optional<Notification> waitFor(std::chrono::milliseconds timeout);

  private:
    std::optional<Notification> takeLocked();  // mutex_ held

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Notification> notifications_;
};

}  // namespace rt::detail
