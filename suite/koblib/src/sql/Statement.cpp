/*
 * Owns one sqlite3_stmt and wraps the calls made on it. The order is prepare, bind, step until the
 * rows end, reading columns after each SQLITE_ROW, then reset before binding again. An object that
 * was never prepared or was moved from holds null, which sqlite3_finalize accepts.
 */
#include "Statement.h"

#include <utility>

namespace koblib {

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

// The source is left with null, so the handle is finalized once, by its new owner.
Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

int Statement::prepare(sqlite3* db, std::string_view sql) {
    // Whatever was prepared before is released first, so an object can be prepared again without
    // leaking.
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
}

void Statement::bind(int index, std::string_view utf8) {
    // SQLITE_TRANSIENT: SQLite copies the bytes, so the caller's text may go.
    sqlite3_bind_text64(statement_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bind(int index, std::int64_t number) {
    sqlite3_bind_int64(statement_, index, number);
}

void Statement::bindOrNull(int index, const std::optional<std::string>& utf8) {
    // An empty string still has a non-null pointer, so it binds as empty text and not as NULL.
    if (utf8)
        bind(index, std::string_view(*utf8));
    else
        sqlite3_bind_null(statement_, index);
}

int Statement::step() {
    return sqlite3_step(statement_);
}

int Statement::columns() const {
    return sqlite3_column_count(statement_);
}

std::string Statement::text(int column) const {
    // The text is asked for before its size, because the call may convert the cell and the size
    // must be that of the converted text. NULL comes back as an empty string; isNull tells the two
    // apart.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string{};
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::sql() const {
    const char* text = sqlite3_sql(statement_);
    return text ? text : "";
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// Ask this before text: once SQLite has converted a cell, the type it reports is undefined.
bool Statement::isInteger(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_INTEGER;
}

void Statement::reset() {
    // The result is ignored because it only repeats the error the last step already gave.
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the bound values; without this, a parameter left unbound in the next run
    // would reuse the old one.
    sqlite3_clear_bindings(statement_);
}

}  // namespace koblib
