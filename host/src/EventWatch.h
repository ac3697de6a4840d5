#pragma once

// Watches one object for events of one type, and calls back for each one
// seen, before the object handles it; the event itself is left alone. The
// watch belongs to the watched object and ends with it, or when the callback
// answers false. GUI thread only.

#include <QEvent>
#include <QObject>
#include <functional>

class EventWatch : public QObject {
  public:
    // Answers whether to go on watching.
    using Seen = std::function<bool(QObject* watched, QEvent* event)>;

    EventWatch(QObject* watched, QEvent::Type type, Seen seen);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QObject* watched_;
    QEvent::Type type_;
    Seen seen_;
    bool done_ = false;
};
