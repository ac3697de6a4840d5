#pragma once

// Notifications: a code and a parameter sent to a thread. Sending never
// waits for the receiver; each thread keeps its own inbox, in order. Every
// call here is thread-safe; taking and waiting read the calling thread's
// own inbox.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace rt {

using ThreadNumber = int;  // a thread's number in the runtime (see Thread.h)

struct Notification {
    ThreadNumber from = 0;
    std::uint32_t code = 0;
    std::intptr_t parameter = 0;
};
// False when the thread number names no thread.
bool notify(ThreadNumber to, std::uint32_t code, std::intptr_t parameter);
std::optional<Notification> takeNotification();
std::optional<Notification> waitNotification(std::chrono::milliseconds timeout);
// Called on the sending thread after each notification is queued, so that a
// GUI host can wake its own loop. Null removes it.
void setNotificationObserver(std::function<void(ThreadNumber to, const Notification&)> observer);

}  // namespace rt
