#pragma once

// One thread of the host's own that runs its questions to the store, one
// after another in the order they were asked, so that a slow or absent
// server never holds the GUI thread. A job hands its answer back itself
// (through the host's way onto the GUI thread).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class BackgroundQueue {
  public:
    BackgroundQueue();
    // Lets the job in hand finish and drops those not started.
    ~BackgroundQueue();
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    // False once the queue is stopping: the job will never run.
    bool post(std::function<void()> job);
    // Drops the jobs not started and waits for the one in hand: after it,
    // no job runs any more.
    void stop();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};
