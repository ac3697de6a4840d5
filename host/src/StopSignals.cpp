/*
 * Carries a signal out of its handler into the event loop: caught() puts one byte in a
 * non-blocking pipe, and the notifier's lambda passes it to stop_.
 */
#include "StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace {

int gWriteEnd = -1;

void caught(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(gWriteEnd, &number, 1);
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> stop) : stop_(std::move(stop)) {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the defaults stay
    gWriteEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] {
        // Reads until the pipe is empty, so SIGINT and SIGTERM arriving together give two calls;
        // O_NONBLOCK makes the last read fail instead of hanging.
        unsigned char number = 0;
        while (read(pipe_[0], &number, 1) == 1) stop_(number);
    });
    struct sigaction action {};
    action.sa_handler = caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals() {
    if (!notifier_) return;
    // Handlers go first, so none can write to a closed pipe.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete notifier_;
    gWriteEnd = -1;
    close(pipe_[0]);
    close(pipe_[1]);
}
