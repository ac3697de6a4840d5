#pragma once

// SIGINT and SIGTERM stop the host as closing its frame does, so that a
// Ctrl+C in the terminal still runs the suite's shutdown. The handler only
// writes the signal's number to a pipe; the callback runs on the GUI thread.
// Each handler goes back to the default once it has fired, so a second
// Ctrl+C ends the program at once. One object at a time; GUI thread only.

#include <functional>

class QSocketNotifier;

class StopSignals {
  public:
    explicit StopSignals(std::function<void(int signal)> stop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    std::function<void(int)> stop_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};
