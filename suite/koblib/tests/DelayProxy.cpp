/*
 * Connections taken on a loopback port are each paired with a new one to the server, and two
 * forward() threads carry the bytes, one for each direction. Inside forward() the calling thread
 * reads and stamps chunks with a due time, and an inner writer thread sends them once due.
 * stopping_ ends the accept loop and held_ stalls the writers. Teardown depends on order: the
 * acceptor is joined first, then the sockets are shut down, the forwarders joined and the
 * descriptors closed.
 */
#include "DelayProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <string>

namespace koblib::testing {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

void noDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

DelayProxy::DelayProxy(int serverPort, std::chrono::milliseconds roundTrip)
    : serverPort_(serverPort), oneWay_(roundTrip / 2) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port, which getsockname reads back into the same address.
    // If any step fails, port_ stays 0 and no acceptor starts.
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept(); });
}

DelayProxy::~DelayProxy() {
    stopping_ = true;
    // Once the acceptor has ended nothing adds to sockets_ or threads_, so the loops after the
    // locked block can go through them without the mutex.
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        // Shutdown wakes a recv that is blocking but keeps the descriptor number taken. Closing
        // here could let the number be reused while a forwarder still holds it.
        for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& thread : threads_) thread.join();
    for (int fd : sockets_) ::close(fd);
    ::close(listener_);
}

void DelayProxy::accept() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms limit is what lets the loop see stopping_ when no client comes.
        if (::poll(&waiting, 1, 50) != 1) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(serverPort_);
        if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            ::close(server);
            continue;
        }
        noDelay(client);
        noDelay(server);
        std::lock_guard lock(mutex_);
        sockets_.push_back(client);
        sockets_.push_back(server);
        threads_.emplace_back([this, client, server] { forward(client, server); });
        threads_.emplace_back([this, client, server] { forward(server, client); });
    }
}

void DelayProxy::forward(int from, int to) {
    using Clock = std::chrono::steady_clock;
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Chunk> held;
    bool ended = false;
    // Writes each chunk when it is due, in order.
    std::thread writer([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // The end counts only when the queue is empty, so chunks read before the stream closed
            // are still sent.
            arrived.wait(lock, [&] { return ended || !held.empty(); });
            if (held.empty()) break;
            Chunk chunk = std::move(held.front());
            held.pop_front();
            // Unlocked while sleeping and sending, so the reader can go on stamping. With 25 ms
            // one way, chunks read at 0 and 5 ms leave at 25 and 30, not at 25 and 50.
            lock.unlock();
            std::this_thread::sleep_until(chunk.due);
            while (held_ && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Cut while held: what was held is lost, as on a link that died.
            if (held_) break;
            for (std::size_t at = 0; at < chunk.bytes.size();) {
                const ssize_t wrote =
                    ::send(to, chunk.bytes.data() + at, chunk.bytes.size() - at, MSG_NOSIGNAL);
                if (wrote <= 0) break;
                at += static_cast<std::size_t>(wrote);
            }
            lock.lock();
        }
    });
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        std::lock_guard lock(mutex);
        held.push_back(
            {Clock::now() + oneWay_, std::string(buffer, static_cast<std::size_t>(got))});
        arrived.notify_one();
    }
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    arrived.notify_one();
    writer.join();
    ::shutdown(to, SHUT_WR);
}

}  // namespace koblib::testing
