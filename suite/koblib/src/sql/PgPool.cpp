/*
 * Hands out sessions under one mutex: acquire reuses an idle one or opens another, and the Lease's
 * destructor brings it back through giveBack. open_ counts places rather than finished
 * connections, so it also covers one still being opened. Giving back a session, or failing to open
 * one, wakes one waiter.
 */
#include "PgPool.h"

namespace koblib {

PgPool::PgPool(std::string uri, ServerTimeouts timeouts, int size,
               std::chrono::milliseconds backOff)
    : uri_(std::move(uri)), timeouts_(timeouts), size_(size < 1 ? 1 : size), backOff_(backOff) {}

PgPool::~PgPool() = default;

PgPool::Lease::~Lease() {
    // A lease that was moved from holds no connection, so a session is given back once.
    if (connection_) pool_->giveBack(std::move(connection_));
}

void PgPool::giveBack(std::unique_ptr<PgSession> connection) {
    std::unique_ptr<PgSession> lost;
    {
        std::lock_guard lock(mutex_);
        if (connection->usable())
            idle_.push_back(std::move(connection));
        else {
            lost = std::move(connection);  // closed outside the lock
            --open_;
        }
    }
    returned_.notify_one();
}

int PgPool::openCount() const {
    std::lock_guard lock(mutex_);
    return open_;
}

Outcome<PgPool::Lease> PgPool::acquire() {
    std::unique_lock lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (lastFailure_ && now - failedAt_ < backOff_) return *lastFailure_;
    const auto waitFor = std::chrono::milliseconds(timeouts_.connectMs + timeouts_.statementMs);
    if (!returned_.wait_for(lock, waitFor, [&] { return !idle_.empty() || open_ < size_; }))
        return Failure{FailureKind::Busy, "koblib: all " + std::to_string(size_) +
                                              " connections to the store stayed in use"};
    if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(connection));
    }
    // The place is taken before the mutex is let go: with size_ 4 and three open, two callers
    // cannot both open a fourth.
    ++open_;
    lock.unlock();
    // Opening waits on the network; other callers go on meanwhile.
    auto opened = PgSession::open(uri_, timeouts_);
    lock.lock();
    if (!opened.ok()) {
        --open_;
        lastFailure_ = opened.failure();
        failedAt_ = std::chrono::steady_clock::now();
        lock.unlock();
        returned_.notify_one();
        return opened.failure();
    }
    lastFailure_.reset();
    return Lease(*this, std::move(opened.value()));
}

}  // namespace koblib
