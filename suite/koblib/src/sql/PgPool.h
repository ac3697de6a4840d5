#pragma once

// A few connections to one PostgreSQL store, shared by the threads that ask
// (the menu and each started procedure may ask at once). Connections are
// opened lazily, up to the pool's size, and kept for the next caller when a
// thread ends; all close when the pool goes, as KOBLIB unloads.
//
// When a connection cannot be opened, every caller within the back-off that
// follows gets that same failure at once, without waiting on the server
// again; the first call after it tries again, so a desk recovers by itself
// when the server comes back. A connection that was lost is dropped when its
// lease ends, never handed out again.
//
// Thread-safe: every call may come from any thread. A Lease belongs to the
// thread that took it.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PgSession.h"

namespace koblib {

class PgPool {
  public:
    PgPool(std::string uri, ServerTimeouts timeouts, int size,
           std::chrono::milliseconds backOff = std::chrono::seconds(1));
    ~PgPool();
    PgPool(const PgPool&) = delete;
    PgPool& operator=(const PgPool&) = delete;

    // One connection for one caller until the lease ends.
    class Lease {
      public:
        Lease(PgPool& pool, std::unique_ptr<PgSession> connection)
            : pool_(&pool), connection_(std::move(connection)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        PgSession& operator*() const { return *connection_; }
        PgSession* operator->() const { return connection_.get(); }

      private:
        PgPool* pool_;
        std::unique_ptr<PgSession> connection_;
    };

    // A connection, idle or newly opened; when all are in use, waits for one
    // up to the connect and statement timeouts together.
    Outcome<Lease> acquire();

    // Connections open now, in use or idle.
    int openCount() const;

  private:
    void giveBack(std::unique_ptr<PgSession> connection);

    const std::string uri_;
    const ServerTimeouts timeouts_;
    const int size_;
    const std::chrono::milliseconds backOff_;

    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<PgSession>> idle_;
    int open_ = 0;  // idle, in use, or being opened
    std::optional<Failure> lastFailure_;
    std::chrono::steady_clock::time_point failedAt_;
};

}  // namespace koblib
