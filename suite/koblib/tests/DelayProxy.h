#pragma once

// A TCP proxy on loopback that holds every byte for a fixed time in each
// direction, so that a server on this machine answers as one far away
// would: half the round trip each way. It takes connections until it goes,
// and closes all of them then.
//
// Not thread-safe: one owner makes it and lets it go; its own threads do
// the forwarding.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace koblib::testing {

// A single-host URI's port, and the URI with another port.
inline int portOf(const std::string& uri) {
    const auto colon = uri.rfind(':');
    return std::stoi(uri.substr(colon + 1, uri.find('/', colon) - colon - 1));
}
inline std::string withPort(const std::string& uri, int port) {
    const auto colon = uri.rfind(':');
    return uri.substr(0, colon + 1) + std::to_string(port) + uri.substr(uri.find('/', colon));
}

class DelayProxy {
  public:
    // Forwards to 127.0.0.1:`serverPort`, adding `roundTrip` to each round trip.
    DelayProxy(int serverPort, std::chrono::milliseconds roundTrip);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int port() const { return port_; }
    // While held, nothing passes either way and nothing is closed: the link
    // is half-open, as when a cable is pulled.
    void hold(bool held) { held_ = held; }

  private:
    void accept();
    // Reads from one socket and writes to the other, each chunk once its
    // time has come.
    void forward(int from, int to);

    const int serverPort_;
    const std::chrono::milliseconds oneWay_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> held_ = false;
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace koblib::testing
