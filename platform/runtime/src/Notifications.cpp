/*
 * Passes small messages between threads by thread number. notify() journals the message, looks up
 * the target and puts it in that thread's inbox; the receiving calls read only the inbox of the
 * thread that makes them. An observer, if set, is then called on the sender's thread, after
 * delivery.
 */
#include "runtime/Notifications.h"

#include <mutex>

#include "ThreadState.h"
#include "runtime/Journal.h"

namespace rt {
namespace {

// Never destroyed, like the thread registry: a thread may notify while the
// process exits.
struct Observer {
    std::mutex mutex;
    std::function<void(ThreadNumber, const Notification&)> call;
};

Observer& theObserver() {
    static auto* o = new Observer;
    return *o;
}

}  // namespace

bool notify(ThreadNumber to, std::uint32_t code, std::intptr_t parameter) {
    const Notification n{currentThread(), code, parameter};
    // Journalled before the lookup, so a notification to a thread that is not found leaves a line
    // too.
    journal("NOTIFY", {{"to", to},
                       {"code", static_cast<std::uint64_t>(code)},
                       {"parameter", static_cast<std::int64_t>(parameter)}});
    auto target = detail::find(to);
    if (!target) return false;
    target->inbox.push(n);
    std::function<void(ThreadNumber, const Notification&)> call;
    {
        auto& o = theObserver();
        std::lock_guard lock(o.mutex);
        // Copied so that the call runs without the lock: the observer may itself notify or set
        // another observer. One just replaced may therefore still be called once by a notify()
        // under way.
        call = o.call;
    }
    if (call) call(to, n);
    return true;
}

std::optional<Notification> takeNotification() {
    return detail::current().inbox.take();
}

std::optional<Notification> waitNotification(std::chrono::milliseconds timeout) {
    return detail::current().inbox.waitFor(timeout);
}

void setNotificationObserver(std::function<void(ThreadNumber, const Notification&)> observer) {
    auto& o = theObserver();
    std::lock_guard lock(o.mutex);
    o.call = std::move(observer);
}

}  // namespace rt
