#pragma once

// A session on one connection to a PostgreSQL store. Each SQL text is
// prepared on the connection the first time it is run and reused after;
// values are always parameters ($1, $2, ...), never written into SQL. Texts
// are UTF-8 both ways (the store converts from and to Windows-1252).
//
// The password comes from the URI, PGPASSFILE or PGPASSWORD, as libpq reads
// them; no message names more of the URI than describeStore shows, and what
// libpq or the server says is stripped of the passwords of the URI and of
// PGPASSWORD. A server
// that cannot be reached, refuses the login or does not answer within the
// timeouts gives FailureKind::Unreachable, as does one that stops answering. Timeouts below libpq's
// least (two seconds to connect) are raised to it; none is ever unlimited.
//
// Not thread-safe: one thread at a time uses a connection (the pool hands
// each to one).

#include <libpq-fe.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Outcome.h"
#include "PgResult.h"
#include "ServerSettings.h"
#include "SqlSession.h"

namespace koblib {

// A value for a parameter; no value is NULL.
using PgValue = SqlValue;

class PgSession final : public SqlSession {
  public:
    // `name` is what the server shows as the connection's application.
    static Outcome<std::unique_ptr<PgSession>> open(const std::string& uri,
                                                    const ServerTimeouts& timeouts,
                                                    const char* name = "koblib");
    ~PgSession() override;
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // Runs one statement with its values, preparing it first on this
    // connection when it is new here. `doing` says what for, in a failure.
    Outcome<PgResult> run(const std::string& sql, const std::vector<PgValue>& values,
                          std::string_view doing);
    // The same as a session of the store's operations.
    Outcome<std::vector<SqlRow>> query(const std::string& sql, const std::vector<SqlValue>& values,
                                       std::string_view doing) override;
    Outcome<long> change(const std::string& sql, const std::vector<SqlValue>& values,
                         std::string_view doing) override;
    // Runs our own fixed SQL, which may be several statements and takes no
    // values (schema migrations, transaction control). Never outside text.
    Outcome<Done> execute(const char* sql, std::string_view doing);

    // Reads what the server sent unasked and counts the notifications
    // among it, taking them; a failure when the connection was lost.
    Outcome<int> takeNotifications();
    // The connection's socket, to wait on for what the server sends unasked.
    int socket() const { return connection_ ? PQsocket(connection_) : -1; }

    // False once the connection was lost: it answers nothing more.
    bool usable() const;
    // How many statements are prepared on this connection.
    std::size_t preparedCount() const { return prepared_.size(); }
    // The store as describeStore shows it.
    const std::string& shown() const { return shown_; }

  private:
    PgSession(PGconn* connection, std::string shown, std::vector<std::string> secrets,
              int answerWaitMs);
    Failure failureOf(const PGresult* result, std::string_view doing) const;
    // The result of what was just sent (`sent` says whether it could be),
    // the first failing one of several. The server's own timeouts end a
    // slow statement; a server that answers nothing at all (stopped, its
    // host still up) is given up on after the connect and statement
    // timeouts together, and the connection is closed, since a late answer
    // would belong to no one.
    Outcome<PGresult*> answer(bool sent, std::string_view doing);

    PGconn* connection_;
    std::string shown_;
    std::vector<std::string> secrets_;  // what no failure may carry
    int answerWaitMs_;
    std::unordered_map<std::string, std::string> prepared_;  // SQL text to statement name
};

}  // namespace koblib
