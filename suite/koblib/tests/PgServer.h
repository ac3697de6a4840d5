#pragma once

// The PostgreSQL server of tests/pg/start-server.sh, for the tests that need
// one: its URI, and stopping and starting it while a test runs.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace koblib::testing {

inline std::string serverUri() {
    const char* uri = std::getenv("KOBLIB_TEST_PG_URI");
    return uri ? uri : "";
}

// True when pg_ctl ran the action ("stop -m fast", "start") on the server.
inline bool controlServer(const std::string& action) {
    const char* control = std::getenv("KOBLIB_TEST_PG_CTL");
    if (!control) return false;
    return std::system((std::string(control) + " " + action + " >/dev/null 2>&1").c_str()) == 0;
}

// A loopback port nothing listens on: bound, then let go.
inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace koblib::testing

#define KOBLIB_NEED_SERVER()                                              \
    if (::koblib::testing::serverUri().empty())                           \
    GTEST_SKIP() << "KOBLIB_TEST_PG_URI is not set: run the tests under " \
                    "suite/koblib/tests/pg/start-server.sh to include PostgreSQL"
