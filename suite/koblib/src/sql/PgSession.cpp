/*
 * Runs statements on one libpq connection, waiting for answers against a deadline, and turns what
 * goes wrong into a Failure. query and change go through run, which prepares each SQL text once
 * per connection; execute sends plain SQL. All of them send first and leave the waiting to answer,
 * which hands back a raw result that its caller must clear or wrap. When the deadline passes,
 * answer closes the connection, so usable turns false and later calls fail as lost.
 */
#include "PgSession.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <span>

#include "StoreLocation.h"

namespace koblib {
namespace {

// libpq's reports end in a newline and may run over several lines; a
// reason is one.
std::string oneLine(const char* message) {
    std::string line = message ? message : "";
    // The closing newline becomes a blank too and is then trimmed: "a\nb\n" gives "a b".
    std::replace(line.begin(), line.end(), '\n', ' ');
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// libpq may quote what it was given, a password too: whatever it says is
// stripped of the store's secrets before it leaves.
Failure failureAt(FailureKind kind, const std::string& shown, const std::string& what,
                  std::span<const std::string> secrets) {
    return {kind, withoutSecrets("koblib: store " + shown + " " + what, secrets)};
}

// The URI's passwords, and the one libpq takes from the environment.
std::vector<std::string> secretsOfSession(const std::string& uri) {
    // libpq falls back on PGPASSWORD when the URI has no password, so its reports could quote that
    // one as well.
    std::vector<std::string> secrets = secretsOf(uri);
    if (const char* password = std::getenv("PGPASSWORD"); password && *password)
        secrets.emplace_back(password);
    return secrets;
}

// SQLSTATE classes and codes that say what kind of failure a statement met.
FailureKind kindOf(std::string_view state) {
    // The kind decides whether the failure passes: Refused, ReadOnly and Busy do, Unreachable and
    // Other do not. The exact code 57014 does not begin with 57P, so it needs its own test.
    if (state == "57014") return FailureKind::Unreachable;  // the statement timeout
    // Class 08 is a connection exception; 57P codes come from a server that is shutting down, has
    // crashed or cannot take connections now.
    if (state.starts_with("08") || state.starts_with("57P")) return FailureKind::Unreachable;
    // Class 23 is a broken constraint, such as a duplicate key.
    if (state.starts_with("23")) return FailureKind::Refused;
    // A read-only transaction, or a role without the privilege.
    if (state == "25006" || state == "42501") return FailureKind::ReadOnly;
    // A serialization failure, a deadlock, or a lock not had in time: another session was in the
    // way.
    if (state == "40001" || state == "40P01" || state == "55P03") return FailureKind::Busy;
    return FailureKind::Other;
}

}  // namespace

PgSession::PgSession(PGconn* connection, std::string shown, std::vector<std::string> secrets,
                     int answerWaitMs)
    : connection_(connection),
      shown_(std::move(shown)),
      secrets_(std::move(secrets)),
      answerWaitMs_(answerWaitMs) {}

PgSession::~PgSession() {
    PQfinish(connection_);
}

// Blocks until the connection is made or fails. The deadline used by answer does not cover this
// step; connect_timeout does.
Outcome<std::unique_ptr<PgSession>> PgSession::open(const std::string& uri,
                                                    const ServerTimeouts& timeouts,
                                                    const char* name) {
    const std::string shown = describeStore(uri);
    std::vector<std::string> secrets = secretsOfSession(uri);
    if (const auto problem = uriProblem(uri))
        return failureAt(FailureKind::Other, shown, *problem, secrets);
    // Whole seconds, at least one: zero would wait for ever.
    const int connectSeconds = std::max(1, (timeouts.connectMs + 999) / 1000);
    // PostgreSQL takes a timeout of 0 as no limit, so a setting of 0 becomes 1 ms.
    const int statementMs = std::max(1, timeouts.statementMs);
    const std::string connect = std::to_string(connectSeconds);
    const std::string options = "-c statement_timeout=" + std::to_string(statementMs) +
                                " -c lock_timeout=" + std::to_string(statementMs);
    // A server gone silent mid-call ends the call once sent data is not
    // acknowledged for this long.
    const std::string tcpTimeout = std::to_string(statementMs + timeouts.connectMs);
    // The URI's own settings come first; ours after override them.
    const char* keywords[] = {
        "dbname",           "connect_timeout",  "options",    "client_encoding",
        "application_name", "tcp_user_timeout", "keepalives", nullptr};
    const char* values[] = {
        uri.c_str(), connect.c_str(), options.c_str(), "UTF8", name, tcpTimeout.c_str(),
        "1",         nullptr};
    // The last argument makes libpq expand the URI given as dbname; without it the whole URI would
    // be taken for a database name. A keyword after it replaces the URI's value entirely, so
    // options written in the URI are dropped, not merged.
    PGconn* connection = PQconnectdbParams(keywords, values, 1);
    if (!connection)
        return failureAt(FailureKind::Unreachable, shown, "cannot be reached: out of memory",
                         secrets);
    // The session owns the connection from here, so the return below closes it on failure. Its
    // wait is longer than the server's own limit: with 5000 ms for statements and 3000 ms for
    // connecting it is 8000 ms, which leaves the server time to report its timeout first.
    std::unique_ptr<PgSession> made(
        new PgSession(connection, shown, secrets, statementMs + timeouts.connectMs));
    if (PQstatus(connection) != CONNECTION_OK)
        return failureAt(FailureKind::Unreachable, shown,
                         "cannot be reached: " + oneLine(PQerrorMessage(connection)), secrets);
    return made;
}

bool PgSession::usable() const {
    return connection_ && PQstatus(connection_) == CONNECTION_OK;
}

// Takes in what has already arrived, without waiting, and returns how many notifications there
// were, 0 when none. Channel and payload are dropped, so callers learn only that something was
// announced.
Outcome<int> PgSession::takeNotifications() {
    if (!usable() || !PQconsumeInput(connection_)) return failureOf(nullptr, "listening");
    int count = 0;
    while (PGnotify* notification = PQnotifies(connection_)) {
        PQfreemem(notification);
        ++count;
    }
    return count;
}

// Reads the result without freeing it; callers clear it afterwards, since the state and message
// point into it. No result, no SQLSTATE or a dead connection counts as lost, whatever was being
// done.
Failure PgSession::failureOf(const PGresult* result, std::string_view doing) const {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (!usable() || !state)
        return failureAt(
            FailureKind::Unreachable, shown_,
            "was lost while " + std::string(doing) + ": " + oneLine(PQerrorMessage(connection_)),
            secrets_);
    const FailureKind kind = kindOf(state);
    if (std::strcmp(state, "57014") == 0)
        return failureAt(kind, shown_, "did not answer in time while " + std::string(doing),
                         secrets_);
    return failureAt(kind, shown_,
                     "failed while " + std::string(doing) + ": " +
                         oneLine(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)),
                     secrets_);
}

// Waits for the reply to something just sent; `sent` is false when libpq would not send it. On
// success the caller owns the result, which may be null: PQresultStatus reads null as a fatal
// error, so the callers' status checks catch it.
Outcome<PGresult*> PgSession::answer(bool sent, std::string_view doing) {
    if (!sent) return failureOf(nullptr, doing);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(answerWaitMs_);
    // Both loops share one deadline, so time spent sending shortens the time left for the answer.
    // poll also returns 1 for a socket in error; the libpq call that follows then finds the loss.
    auto ready = [&](short events) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd socket{PQsocket(connection_), events, 0};
        return left.count() > 0 && ::poll(&socket, 1, static_cast<int>(left.count())) == 1;
    };
    bool answered = true;
    while (answered && PQflush(connection_) == 1) answered = ready(POLLOUT);
    while (answered && PQisBusy(connection_)) {
        answered = ready(POLLIN);
        if (answered && !PQconsumeInput(connection_)) break;  // lost: said below
    }
    if (!answered) {
        // A late reply would otherwise be read as the answer to the next statement. With the
        // connection gone, the pool drops this session when its lease ends.
        PQfinish(connection_);
        connection_ = nullptr;
        return failureAt(FailureKind::Unreachable, shown_,
                         "did not answer within " + std::to_string(answerWaitMs_) + " ms while " +
                             std::string(doing),
                         secrets_);
    }
    PGresult* kept = nullptr;
    auto failing = [](const PGresult* r) {
        const ExecStatusType status = PQresultStatus(r);
        return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    };
    // libpq needs the results read until null before it takes another command. The first failing
    // result is kept and later ones are cleared; with no failure the last one wins.
    while (PGresult* next = PQgetResult(connection_)) {
        if (kept && failing(kept)) {
            PQclear(next);
            continue;
        }
        PQclear(kept);
        kept = next;
    }
    return kept;
}

Outcome<PgResult> PgSession::run(const std::string& sql, const std::vector<PgValue>& values,
                                 std::string_view doing) {
    // These point into `values`, which must stay unchanged until the statement is sent. A null
    // pointer is an SQL NULL, unlike an empty text.
    std::vector<const char*> pointers;
    pointers.reserve(values.size());
    for (const auto& value : values) {
        // libpq takes C strings: a NUL would silently end the value early.
        if (value && value->find('\0') != std::string::npos)
            return Failure{FailureKind::Refused, "koblib: a text with a NUL cannot be stored"};
        pointers.push_back(value ? value->c_str() : nullptr);
    }
    // Prepared statements belong to this connection, so the map is the session's own and grows
    // with each new SQL text. SQL should carry its variable parts as values, not inside the text.
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        std::string name = "koblib_" + std::to_string(prepared_.size());
        const auto answered =
            answer(PQsendPrepare(connection_, name.c_str(), sql.c_str(), 0, nullptr) == 1, doing);
        if (!answered.ok()) return answered.failure();
        PGresult* made = answered.value();
        if (PQresultStatus(made) != PGRES_COMMAND_OK) {
            Failure failure = failureOf(made, doing);
            PQclear(made);
            return failure;
        }
        PQclear(made);
        // Recorded only after the server accepted it: a failed prepare leaves the map's size
        // alone, and the next attempt uses the same name again.
        found = prepared_.emplace(sql, std::move(name)).first;
    }
    const auto answered = answer(
        PQsendQueryPrepared(connection_, found->second.c_str(), static_cast<int>(pointers.size()),
                            pointers.data(), nullptr, nullptr, 0) == 1,
        doing);
    if (!answered.ok()) return answered.failure();
    PGresult* result = answered.value();
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        Failure failure = failureOf(result, doing);
        PQclear(result);
        return failure;
    }
    return PgResult(result);
}

Outcome<std::vector<SqlRow>> PgSession::query(const std::string& sql,
                                              const std::vector<SqlValue>& values,
                                              std::string_view doing) {
    const auto result = run(sql, values, doing);
    if (!result.ok()) return result.failure();
    const PgResult& r = result.value();
    std::vector<SqlRow> rows(static_cast<std::size_t>(r.rows()));
    for (int row = 0; row < r.rows(); ++row) {
        SqlRow& cells = rows[static_cast<std::size_t>(row)];
        // Cells start unset and only those that are not NULL are filled, which keeps NULL apart
        // from an empty text.
        cells.resize(static_cast<std::size_t>(r.columns()));
        for (int column = 0; column < r.columns(); ++column)
            if (!r.isNull(row, column))
                cells[static_cast<std::size_t>(column)] = r.text(row, column);
    }
    return rows;
}

// Succeeds with 0 when no row matched; a caller that needs a row changed must look at the count.
Outcome<long> PgSession::change(const std::string& sql, const std::vector<SqlValue>& values,
                                std::string_view doing) {
    const auto result = run(sql, values, doing);
    if (!result.ok()) return result.failure();
    return result.value().changed();
}

// Takes no values and prepares nothing, so the text may hold several statements separated by
// semicolons. One that fails is what answer keeps, so it is reported here.
Outcome<Done> PgSession::execute(const char* sql, std::string_view doing) {
    const auto answered = answer(PQsendQuery(connection_, sql) == 1, doing);
    if (!answered.ok()) return answered.failure();
    PGresult* result = answered.value();
    const ExecStatusType status = PQresultStatus(result);
    Outcome<Done> outcome = Done{};
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) outcome = failureOf(result, doing);
    PQclear(result);
    return outcome;
}

}  // namespace koblib
