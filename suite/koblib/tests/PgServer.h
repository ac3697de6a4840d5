#pragma once

// The PostgreSQL server of tests/pg/start-server.sh, for the tests that need
// one: its URI, stopping and starting it while a test runs, databases of a
// test's own, and offices: a store set up as an office sets one up, with an
// owner, an administrator and desks, each a role of its own.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "PgSession.h"
#include "PgStore.h"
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

// Runs our own SQL on the server as its superuser; a test failure when it fails.
inline void runAsSuperuser(const std::string& sql, const std::string& server = serverUri()) {
    auto opened = PgSession::open(server, {});
    if (!opened.ok()) {
        ADD_FAILURE() << opened.failure().reason;
        return;
    }
    if (auto done = opened.value()->execute(sql.c_str(), "managing test databases"); !done.ok())
        ADD_FAILURE() << done.failure().reason;
}

// psql, as a person at a desk would run it.
inline std::string psqlPath() {
    const char* psql = std::getenv("KOBLIB_TEST_PSQL");
    return psql ? psql : "psql";
}

// A name of its own for one test's database, of digits, so that it and the
// names made from it may be written into SQL.
inline std::string testDatabaseName() {
    static std::atomic<int> made = 0;
    return "koblib_test_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
}

// A primary and its synchronous standby, as one multi-host URI.
inline std::string pairServerUri() {
    const char* uri = std::getenv("KOBLIB_TEST_PG_PAIR_URI");
    return uri ? uri : "";
}

// The server's URI with another role and database, and the server's query.
inline std::string uriAs(const std::string& role, const std::string& database,
                         const std::string& server = serverUri()) {
    const auto scheme = server.find("://") + 3;
    const auto at = server.find('@', scheme);
    const auto hostStart = at == std::string::npos ? scheme : at + 1;
    const auto slash = server.find('/', hostStart);
    const auto query = server.find('?', slash);
    return server.substr(0, scheme) + role + "@" + server.substr(hostStart, slash - hostStart) +
           "/" + database + (query == std::string::npos ? "" : server.substr(query));
}

// A store on the server set up as the README tells an office to: a database
// owned by a role of its own (CREATEROLE, to set the store's roles up; no
// CREATEDB, no superuser), the store made and set up by that owner, an
// administrators' login role, and desk roles made on demand, each mapped to
// a suite user. Every role's name starts with the database's, so tests that
// run at once share none; the database and the roles go with the object.
class TestOffice {
  public:
    enum class Store : std::uint8_t {
        Made,    // an empty store of today's schema, set up
        NotYet,  // the owner makes one, then calls setUp()
    };
    explicit TestOffice(Store store = Store::Made, std::string server = serverUri())
        : name_(testDatabaseName()), server_(std::move(server)) {
        runAsSuperuser("CREATE ROLE " + owner() + " LOGIN CREATEROLE", server_);
        runAsSuperuser("CREATE DATABASE " + name_ + " OWNER " + owner(), server_);
        if (store == Store::NotYet) return;
        const auto made = PgStore::create(ownerUri(), {});
        if (!made.ok()) ADD_FAILURE() << made.failure().reason;
        setUp();
    }
    // Opens the owner's store, bringing it up to date, sets its roles up and
    // makes the administrator.
    void setUp() {
        ownerStore_ = open(ownerUri());
        if (!ownerStore_) return;
        if (const auto roles = ownerStore_->setUpRoles(); !roles.ok())
            ADD_FAILURE() << roles.failure().reason;
        runAsSuperuser("CREATE ROLE " + admin() + " LOGIN", server_);
        if (const auto named = ownerStore_->makeAdministrator(admin()); !named.ok())
            ADD_FAILURE() << named.failure().reason;
    }
    ~TestOffice() {
        ownerStore_.reset();
        runAsSuperuser("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", server_);
        for (int n = 1; n <= desks_; ++n) runAsSuperuser("DROP ROLE IF EXISTS " + desk(n), server_);
        for (const std::string& role :
             {admin(), name_ + "_koblib_admins", name_ + "_koblib_desks", owner()})
            runAsSuperuser("DROP ROLE IF EXISTS " + role, server_);
    }
    TestOffice(const TestOffice&) = delete;
    TestOffice& operator=(const TestOffice&) = delete;

    const std::string& database() const { return name_; }
    std::string owner() const { return name_ + "_owner"; }
    std::string admin() const { return name_ + "_admin"; }
    std::string ownerUri() const { return uriAs(owner(), name_, server_); }
    std::string adminUri() const { return uriAs(admin(), name_, server_); }
    // The store as its owner sees it, which the tests fill.
    PgStore& owned() const { return *ownerStore_; }

    // A new login role, mapped to the suite user (Windows-1252) unless
    // none is given; its URI.
    std::string newDesk(const std::optional<std::string>& user) {
        const std::string role = desk(++desks_);
        runAsSuperuser("CREATE ROLE " + role + " LOGIN", server_);
        if (user)
            if (const auto mapped = ownerStore_->mapRole(role, *user); !mapped.ok())
                ADD_FAILURE() << mapped.failure().reason;
        return uriAs(role, name_, server_);
    }
    std::string desk(int n) const { return name_ + "_desk" + std::to_string(n); }

    // The store opened afresh at the URI; null after a test failure.
    static std::unique_ptr<PgStore> open(const std::string& uri) {
        auto opened = PgStore::open(uri, {});
        if (!opened.ok()) ADD_FAILURE() << opened.failure().reason;
        return opened.ok() ? std::move(opened.value()) : nullptr;
    }

  private:
    std::string name_;
    std::string server_;
    std::unique_ptr<PgStore> ownerStore_;
    int desks_ = 0;
};

// A database of its own for one test on the server, dropped afterwards.
// Its name is made here, of digits, so it may be written into SQL, as may
// the test's own `options` of CREATE DATABASE.
class TestDatabase {
  public:
    explicit TestDatabase(const std::string& options = "", std::string server = serverUri())
        : server_(std::move(server)), name_(testDatabaseName()) {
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
    void run(const std::string& sql) const { runAsSuperuser(sql, server_); }

    std::string server_;
    std::string name_;
    std::string uri_;
};

}  // namespace koblib::testing

#define KOBLIB_NEED_SERVER()                                              \
    if (::koblib::testing::serverUri().empty())                           \
    GTEST_SKIP() << "KOBLIB_TEST_PG_URI is not set: run the tests under " \
                    "suite/koblib/tests/pg/start-server.sh to include PostgreSQL"
