#pragma once

// Watches a server store for changes, so that a process may keep the
// answers it was given: a connection of its own listens for the store's
// change notifications and, on each one and on a heartbeat, reads the
// store's change counter. A notification carries nothing it believes (any
// role may send one, with anything in it); only the counter it reads counts.
//
// What it read is a confirmation for as long as the heartbeat keeps it
// fresh: one that is older than two heartbeats, or a listening connection
// that was lost, confirms nothing until it has read the counter again on a
// new connection, whose epoch differs from every earlier one. It reconnects
// by itself on each heartbeat; with a multi-host URI libpq finds the server
// that takes changes, and a standby, which refuses to listen, never counts.
//
// Thread-safe: a thread of its own does the listening, stopped when the
// watch goes; confirmed() may be called from any thread.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Outcome.h"
#include "PgSession.h"
#include "ServerSettings.h"
#include "StoreBackend.h"

namespace koblib {

class ChangeWatch {
  public:
    ChangeWatch(std::string uri, ServerTimeouts timeouts, std::chrono::milliseconds heartbeat);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // The counter as last read, while that is fresh.
    std::optional<Confirmation> confirmed() const;

  private:
    void run();
    // A new listening connection, or none when the server cannot be reached.
    std::unique_ptr<PgSession> listen() const;
    void publish(std::optional<Confirmation> confirmation,
                 std::chrono::steady_clock::time_point readAt);
    // Waits until the deadline or until the socket has something to read;
    // false once the watch is stopping.
    bool wait(int socket, std::chrono::steady_clock::time_point until) const;

    const std::string uri_;
    const ServerTimeouts timeouts_;
    const std::chrono::milliseconds heartbeat_;
    int stopRead_ = -1;  // a pipe that wakes the thread when the watch goes
    int stopWrite_ = -1;

    mutable std::mutex mutex_;
    std::optional<Confirmation> last_;
    std::chrono::steady_clock::time_point lastAt_;

    std::thread thread_;
};

}  // namespace koblib
