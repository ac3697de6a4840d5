/*
 * Hooks a callback into an object's event delivery through a Qt event filter that dismantles
 * itself on the first false.
 */
#include "EventWatch.h"

EventWatch::EventWatch(QObject* watched, QEvent::Type type, Seen seen)
    : QObject(watched), watched_(watched), type_(type), seen_(std::move(seen)) {
    watched_->installEventFilter(this);
}

bool EventWatch::eventFilter(QObject* watched, QEvent* event) {
    if (!done_ && event->type() == type_ && !seen_(watched, event)) {
        done_ = true;
        watched_->removeEventFilter(this);
        // Deferred, because this object's own filter call is still running.
        deleteLater();
    }
    return false;
}
