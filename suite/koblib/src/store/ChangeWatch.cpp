/*
 * Keeps one background thread on a PostgreSQL connection of its own and turns what it hears into a
 * reading of change_counter for other threads. run() gets a session from listen(), takes its
 * notifications, reads the counter and hands the result to publish(); wait() holds the thread
 * between rounds. Readings pass between threads in last_ and lastAt_, under mutex_. The destructor
 * ends the loop through a pipe that wait() polls.
 */
#include "ChangeWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace koblib {
namespace {

// Epochs are unique in the process, so that a store opened again never
// repeats one of the store it replaces.
std::atomic<std::uint64_t> lastEpoch = 0;

constexpr const char* kListen = "LISTEN koblib_change";
const std::string kReadCount = "SELECT value FROM change_counter";

}  // namespace

ChangeWatch::ChangeWatch(std::string uri, ServerTimeouts timeouts,
                         std::chrono::milliseconds heartbeat)
    : uri_(std::move(uri)), timeouts_(timeouts), heartbeat_(heartbeat) {
    int ends[2] = {-1, -1};
    // Without a way to stop it, nothing listens and nothing is confirmed.
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    stopRead_ = ends[0];
    stopWrite_ = ends[1];
    thread_ = std::thread([this] { run(); });
}

ChangeWatch::~ChangeWatch() {
    // Not joinable means pipe2 failed, so there is neither a thread nor a pipe to close.
    if (!thread_.joinable()) return;
    const char stop = 0;
    while (::write(stopWrite_, &stop, 1) != 1 && errno == EINTR) {
    }
    // The thread polls stopRead_, so the pipe is closed only once the thread has ended.
    thread_.join();
    ::close(stopRead_);
    ::close(stopWrite_);
}

std::optional<Confirmation> ChangeWatch::confirmed() const {
    std::lock_guard lock(mutex_);
    // With a heartbeat of 5 s a reading stays good for 10 s, so one late beat does not void it.
    if (!last_ || std::chrono::steady_clock::now() - lastAt_ > 2 * heartbeat_) return std::nullopt;
    return last_;
}

void ChangeWatch::publish(std::optional<Confirmation> confirmation,
                          std::chrono::steady_clock::time_point readAt) {
    std::lock_guard lock(mutex_);
    last_ = confirmation;
    lastAt_ = readAt;
}

std::unique_ptr<PgSession> ChangeWatch::listen() const {
    auto opened = PgSession::open(uri_, timeouts_, "koblib-watch");
    if (!opened.ok()) return nullptr;
    if (!opened.value()->execute(kListen, "listening for changes").ok()) return nullptr;
    return std::move(opened.value());
}

bool ChangeWatch::wait(int socket, std::chrono::steady_clock::time_point until) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd fds[2] = {{stopRead_, POLLIN, 0}, {socket, POLLIN, 0}};
    ::poll(fds, socket < 0 ? 1 : 2, static_cast<int>(std::max<long>(0, left.count())));
    return fds[0].revents == 0;
}

void ChangeWatch::run() {
    std::unique_ptr<PgSession> session;
    Confirmation current;
    bool mustRead = false;
    auto nextBeat = std::chrono::steady_clock::now();
    auto lose = [&] {
        session.reset();
        publish(std::nullopt, {});
    };
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (!session && now >= nextBeat) {
            nextBeat = now + heartbeat_;
            session = listen();
            current.epoch = ++lastEpoch;
            // LISTEN is in force before this first reading, so a change committed between the two
            // still notifies.
            mustRead = true;
        }
        if (session) {
            // Notifications are taken before the counter is read, so that
            // one arriving while it is read leads to another reading.
            const auto told = session->takeNotifications();
            if (!told.ok()) {
                lose();
                continue;
            }
            if (told.value() > 0 || mustRead || now >= nextBeat) {
                mustRead = false;
                nextBeat = now + heartbeat_;
                const auto read = session->run(kReadCount, {}, "reading its change counter");
                if (!read.ok() || read.value().rows() != 1) {
                    lose();
                    continue;
                }
                current.count = std::atoll(read.value().text(0, 0).c_str());
                // The age counts from before the query, so a slow reading is not taken for fresher
                // than it is.
                publish(current, now);
                // Goes round before waiting: the query may have pulled a notification into libpq's
                // buffer, where poll cannot see it.
                continue;
            }
        }
        if (!wait(session ? session->socket() : -1, nextBeat)) return;
    }
}

}  // namespace koblib
