#pragma once

// A session on an SQLite store's connection. Each SQL text is prepared the
// first time it runs and kept for the next; the $N of the shared texts are
// SQLite's ?N. Every run ends by resetting its statement, so no read lock is
// held between calls.
//
// Not thread-safe: it belongs to its store's one connection.

#include <sqlite3.h>

#include <functional>
#include <string>
#include <unordered_map>

#include "SqlSession.h"
#include "Statement.h"

namespace koblib {

class SqliteSession final : public SqlSession {
  public:
    // `failure` turns an SQLite result code into the store's failure.
    using FailureOf = std::function<Failure(int code, std::string_view doing)>;
    SqliteSession(sqlite3* db, FailureOf failure) : db_(db), failure_(std::move(failure)) {}

    Outcome<std::vector<SqlRow>> query(const std::string& sql, const std::vector<SqlValue>& values,
                                       std::string_view doing) override;
    Outcome<long> change(const std::string& sql, const std::vector<SqlValue>& values,
                         std::string_view doing) override;

    // The text SQLite is given for a shared text.
    static std::string sqliteText(const std::string& sql);

  private:
    // The statement for `sql`, prepared and bound, or why not.
    Outcome<Statement*> ready(const std::string& sql, const std::vector<SqlValue>& values,
                              std::string_view doing);

    sqlite3* db_;
    FailureOf failure_;
    // Texts run over a kilobyte; their ends and length tell them apart.
    struct QuickHash {
        std::size_t operator()(const std::string& sql) const;
    };
    std::unordered_map<std::string, Statement, QuickHash> prepared_;
};

}  // namespace koblib
