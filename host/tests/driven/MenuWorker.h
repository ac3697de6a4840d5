#pragma once

// A person kept busy at a running host until it ends, for the child process
// of the journal tests. Each round either answers the box on screen No, or
// works the first menu: expands the tree, starts "De Archivos del Sistema"
// (a few times), or searches for a caption that is not there, which asks to
// go on from the beginning; after a set number of rounds it closes the
// frame, which shuts the host down. Meanwhile a thread of its own posts
// event 99999 to the menus. It says on standard output, one "key: value"
// line each, what the frame's status bar shows and how the first menu
// looked once expanded. Made, used and destroyed on the GUI thread; the
// poster thread only reads the menus' thread numbers under the lock.

#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "HostUser.h"

class MenuWorker {
  public:
    explicit MenuWorker(HostApp& host);
    ~MenuWorker();
    MenuWorker(const MenuWorker&) = delete;
    MenuWorker& operator=(const MenuWorker&) = delete;

  private:
    void round();
    void post();

    HostUser user_;
    QTimer timer_;
    int rounds_ = 0;
    int step_ = 0;  // rounds that worked a menu
    int started_ = 0;
    bool described_ = false;

    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::vector<rt::ThreadNumber> menus_;  // what the poster posts to
    std::thread poster_;
};
