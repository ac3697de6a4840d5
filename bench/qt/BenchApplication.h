#pragma once

// The benchmarks' QApplication. It sees every event it delivers, so that it
// can tell when a frame has been painted: a frame is the outermost delivery
// (a window-system expose, an update request, a queued call) during which
// widgets received paint events, and it ends when that delivery returns,
// with the backing store flushed. Both sides are timed by this one clock.
//
// GUI thread only; events delivered on other threads pass through untouched.

#include <QApplication>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class BenchApplication : public QApplication {
  public:
    using Clock = std::chrono::steady_clock;
    // The widgets that one frame painted; those deleted since are left out.
    using Painted = std::vector<QWidget*>;

    BenchApplication(int& argc, char** argv);

    // Processes events until a frame for which `shows` answers true has
    // been painted, and answers the time that frame ended; nullopt when
    // none has after `timeout`.
    std::optional<Clock::time_point> waitForFrame(const std::function<bool(const Painted&)>& shows,
                                                  std::chrono::milliseconds timeout);
    // Processes events until `ready` answers true; false on timeout.
    bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout);
    // Shows a top-level widget and waits until a frame has painted it;
    // false on timeout.
    bool showPainted(QWidget& window, std::chrono::milliseconds timeout);
    // Processes events as they come for `span`, blocking in between.
    void runFor(std::chrono::milliseconds span);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    int depth_ = 0;
    std::vector<QPointer<QWidget>> painted_;
    const std::function<bool(const Painted&)>* shows_ = nullptr;
    std::optional<Clock::time_point> shown_;
};
