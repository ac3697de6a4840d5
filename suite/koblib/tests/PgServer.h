#pragma once

// The PostgreSQL server of tests/pg/start-server.sh, for the tests that need
// one: its URI, and stopping and starting it while a test runs.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "PgSession.h"
#include "testsupport/ChildProcess.h"

namespace koblib::testing {

inline std::string serverUri() {
    const char* uri = std::getenv("KOBLIB_TEST_PG_URI");
    return uri ? uri : "";
}

// The server that one test alone stops and starts again.
inline std::string restartServerUri() {
    const char* uri = std::getenv("KOBLIB_TEST_PG_RESTART_URI");
    return uri ? uri : "";
}

// True when pg_ctl ran the action ("stop -m fast", "start") on the server.
inline bool controlServer(const std::string& action) {
    const char* control = std::getenv("KOBLIB_TEST_PG_CTL");
    if (!control) return false;
    // The server started keeps the shell's output, so it gets none.
    return testsupport::ChildProcess::run(
               {"/bin/sh", "-c", std::string(control) + " " + action + " >/dev/null 2>&1"},
               {.timeout = std::chrono::seconds(120)})
               .exit == 0;
}

// A loopback port nothing listens on: bound, then let go.
inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    ::close(fd);
    EXPECT_TRUE(bound) << "no free loopback port";
    return bound ? ntohs(address.sin_port) : 0;
}

// A database of its own for one test on the server, dropped afterwards.
// Its name is made here, of digits, so it may be written into SQL, as may
// the test's own `options` of CREATE DATABASE.
class TestDatabase {
  public:
    explicit TestDatabase(const std::string& options = "", std::string server = serverUri())
        : server_(std::move(server)) {
        static std::atomic<int> made = 0;
        name_ = "koblib_test_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
        run("CREATE DATABASE " + name_ + " " + options);
        uri_ = server_.substr(0, server_.rfind('/') + 1) + name_;
    }
    ~TestDatabase() { run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& uri() const { return uri_; }

    // A new connection to it; a test failure when there is none.
    std::unique_ptr<PgSession> connect() const {
        auto opened = PgSession::open(uri_, {});
        if (!opened.ok()) ADD_FAILURE() << opened.failure().reason;
        return opened.ok() ? std::move(opened.value()) : nullptr;
    }

  private:
    void run(const std::string& sql) const {
        auto opened = PgSession::open(server_, {});
        if (!opened.ok()) {
            ADD_FAILURE() << opened.failure().reason;
            return;
        }
        if (auto done = opened.value()->execute(sql.c_str(), "managing test databases"); !done.ok())
            ADD_FAILURE() << done.failure().reason;
    }

    std::string server_;
    std::string name_;
    std::string uri_;
};

}  // namespace koblib::testing

#define KOBLIB_NEED_SERVER()                                              \
    if (::koblib::testing::serverUri().empty())                           \
    GTEST_SKIP() << "KOBLIB_TEST_PG_URI is not set: run the tests under " \
                    "suite/koblib/tests/pg/start-server.sh to include PostgreSQL"
