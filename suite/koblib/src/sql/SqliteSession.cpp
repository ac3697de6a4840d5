/*
 * Runs the shared SQL texts on one SQLite connection. Both query and change go through ready,
 * which finds or prepares the statement in prepared_ and binds the values; they then step it
 * themselves. ResetOnExit puts the statement back on every way out, and the next ready relies on
 * that, since SQLite refuses to bind to a statement still in the middle of a run.
 */
#include "SqliteSession.h"

#include <algorithm>

namespace koblib {
namespace {

// Ends a run of a statement whatever way the function leaves.
struct ResetOnExit {
    Statement& statement;
    ~ResetOnExit() { statement.reset(); }
};

}  // namespace

// Texts up to 96 bytes are hashed whole; of a 1000-byte text only bytes 0 to 47 and 952 to 999
// count, with the length. The factor 31 keeps equal ends from cancelling out in the XOR. Texts
// that differ only in the middle share a hash but still get their own statements, since the map
// compares them in full.
std::size_t SqliteSession::QuickHash::operator()(const std::string& sql) const {
    constexpr std::size_t kEnd = 48;
    const std::string_view text = sql;
    const std::hash<std::string_view> hash;
    if (text.size() <= 2 * kEnd) return hash(text);
    return hash(text.substr(0, kEnd)) ^ (hash(text.substr(text.size() - kEnd)) * 31) ^ text.size();
}

// The numbers stay, so "a = $2 WHERE b = $1" becomes "a = ?2 WHERE b = ?1" and each value still
// binds by its number.
std::string SqliteSession::sqliteText(const std::string& sql) {
    // Our texts use $ for nothing but their values.
    std::string text = sql;
    std::replace(text.begin(), text.end(), '$', '?');
    return text;
}

Outcome<Statement*> SqliteSession::ready(const std::string& sql,
                                         const std::vector<SqlValue>& values,
                                         std::string_view doing) {
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        Statement statement;
        if (const int rc = statement.prepare(db_, sqliteText(sql)); rc != SQLITE_OK)
            return failure_(rc, doing);
        // Only a statement that prepared is kept, so a text that failed is tried afresh next time.
        // An unordered_map does not move its elements when it grows, so the pointer returned below
        // outlasts later insertions.
        found = prepared_.emplace(sql, std::move(statement)).first;
    }
    Statement& statement = found->second;
    for (std::size_t i = 0; i < values.size(); ++i)
        statement.bindOrNull(static_cast<int>(i + 1), values[i]);
    return &statement;
}

Outcome<std::vector<SqlRow>> SqliteSession::query(const std::string& sql,
                                                  const std::vector<SqlValue>& values,
                                                  std::string_view doing) {
    auto statement = ready(sql, values, doing);
    if (!statement.ok()) return statement.failure();
    Statement& s = *statement.value();
    ResetOnExit done{s};
    std::vector<SqlRow> rows;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        // The row starts with every cell NULL, so a NULL column needs no branch below.
        SqlRow& row = rows.emplace_back(static_cast<std::size_t>(s.columns()));
        for (int column = 0; column < s.columns(); ++column) {
            auto& cell = row[static_cast<std::size_t>(column)];
            // Asking SQLite for a number's text makes it convert and keep a copy.
            if (s.isInteger(column))
                cell = std::to_string(s.integer(column));
            else if (!s.isNull(column))
                cell = s.text(column);
        }
    }
    if (rc != SQLITE_DONE) return failure_(rc, doing);
    return rows;
}

Outcome<long> SqliteSession::change(const std::string& sql, const std::vector<SqlValue>& values,
                                    std::string_view doing) {
    auto statement = ready(sql, values, doing);
    if (!statement.ok()) return statement.failure();
    Statement& s = *statement.value();
    ResetOnExit done{s};
    const int rc = s.step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return failure_(rc, doing);
    // The count belongs to the connection, not to the statement, so it must be read before another
    // change runs on db_.
    return static_cast<long>(sqlite3_changes(db_));
}

}  // namespace koblib
