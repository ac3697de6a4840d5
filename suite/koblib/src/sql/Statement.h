#pragma once

// One prepared SQLite statement. Values are always bound, never written into
// the SQL text. Not thread-safe: it belongs to its store's connection.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace koblib {

class Statement {
  public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Returns the SQLite result code; the statement is usable when it is SQLITE_OK.
    int prepare(sqlite3* db, std::string_view sql);

    // Indexes are 1-based, as in SQL. Texts are UTF-8 and may hold NULs.
    void bind(int index, std::string_view utf8);
    void bind(int index, std::int64_t number);
    // No value binds NULL.
    void bindOrNull(int index, const std::optional<std::string>& utf8);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // How many columns a row of it has.
    int columns() const;
    std::string text(int column) const;
    std::int64_t integer(int column) const;
    bool isNull(int column) const;
    bool isInteger(int column) const;

    // The SQL it was prepared from.
    std::string sql() const;

    // Ends the run and clears the bindings, so no read lock is held between calls.
    void reset();

  private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace koblib
