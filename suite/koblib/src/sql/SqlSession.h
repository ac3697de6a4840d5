#pragma once

// Where the store's operations (StoreOperations.h) run their SQL: one
// connection of either backend. Statements are our own fixed texts with
// $1, $2, ... for the values, which are always bound, never written into
// the SQL. Values and cells are UTF-8 text or, with no value, NULL.
//
// Not thread-safe: one thread at a time uses a session.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Outcome.h"

namespace koblib {

using SqlValue = std::optional<std::string>;
using SqlRow = std::vector<SqlValue>;

class SqlSession {
  public:
    virtual ~SqlSession() = default;

    // Runs a statement and gives back its rows. `doing` says what for, in a failure.
    virtual Outcome<std::vector<SqlRow>> query(const std::string& sql,
                                               const std::vector<SqlValue>& values,
                                               std::string_view doing) = 0;
    // Runs a change and gives back how many rows it touched.
    virtual Outcome<long> change(const std::string& sql, const std::vector<SqlValue>& values,
                                 std::string_view doing) = 0;
};

}  // namespace koblib
