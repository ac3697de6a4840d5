/*
 * Finds the moment a frame ends by tracking how deeply event deliveries are nested on the GUI
 * thread. notify() collects the widgets that get paint events and, once the outermost delivery
 * returns, hands them to the predicate that waitForFrame() has installed. waitUntil() turns the
 * event loop until the answer is stored. There is one slot for a predicate, so two waits for a
 * frame must not overlap.
 */
#include "BenchApplication.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>

BenchApplication::BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool BenchApplication::notify(QObject* receiver, QEvent* event) {
    // The depth and the paint list have no lock, so other threads must leave before touching them.
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    if (event->type() == QEvent::Paint && receiver->isWidgetType())
        painted_.emplace_back(static_cast<QWidget*>(receiver));
    ++depth_;
    const bool result = QApplication::notify(receiver, event);
    // A paint event delivered inside an update request brings the depth from 2 back to 1, which
    // does not yet end the frame.
    if (--depth_ == 0 && !painted_.empty()) {
        // Taken before the predicate runs, so that its cost stays out of the measured time.
        const Clock::time_point end = Clock::now();
        if (shows_ && !shown_) {
            Painted painted;
            for (const QPointer<QWidget>& w : painted_)
                if (w && std::find(painted.begin(), painted.end(), w.data()) == painted.end())
                    painted.push_back(w.data());
            if ((*shows_)(painted)) shown_ = end;
        }
        painted_.clear();
    }
    return result;
}

std::optional<BenchApplication::Clock::time_point> BenchApplication::waitForFrame(
    const std::function<bool(const Painted&)>& shows, std::chrono::milliseconds timeout) {
    // Points at the caller's function, so it must be cleared before this call returns.
    shows_ = &shows;
    shown_.reset();
    waitUntil([this] { return shown_.has_value(); }, timeout);
    shows_ = nullptr;
    return shown_;
}

bool BenchApplication::waitUntil(const std::function<bool()>& ready,
                                 std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // The timer only wakes the loop, so that a wait with nothing coming ends;
    // a precise one, since a coarse one may fire early and leave it asleep.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(timeout);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout.
    while (!ready()) {
        if (Clock::now() >= deadline) return false;
        processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool BenchApplication::showPainted(QWidget& window, std::chrono::milliseconds timeout) {
    window.show();
    return waitForFrame(
               [&window](const Painted& painted) {
                   return std::any_of(painted.begin(), painted.end(),
                                      [&window](QWidget* w) { return w->window() == &window; });
               },
               timeout)
        .has_value();
}

void BenchApplication::runFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    // A coarse timer, Qt's default for long spans, may be off by 5%.
    QTimer::singleShot(span, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
