/*
 * Runs SQL on one SQLite connection and reads store files back. Failures come back as text, not
 * exceptions: a path that did not open leaves db_ null, and run() and rows() then say "not open".
 */
#include "OtherProgram.h"

#include <fstream>
#include <iterator>

OtherProgram::OtherProgram(const std::string& path) {
    // No SQLITE_OPEN_CREATE: a missing store must stay missing.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite may hand back a connection even when opening fails, and it must still be closed.
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

OtherProgram::~OtherProgram() {
    sqlite3_close(db_);
}

std::string OtherProgram::run(const std::string& sql) {
    if (!db_) return "not open";
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    std::string why = rc == SQLITE_OK ? "" : (error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return why;
}

std::vector<std::string> OtherProgram::rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* statement = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        out.push_back(std::string("error: ") + (db_ ? sqlite3_errmsg(db_) : "not open"));
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = sqlite3_column_text(statement, c);
            // A NULL reads as empty, so the columns 1, NULL, 2 give "1||2".
            row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
        }
        out.push_back(row);
    }
    // Rows read before a failure are kept, with the error after them.
    if (rc != SQLITE_DONE) out.push_back(std::string("error: ") + sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return out;
}

std::string integrityOf(const std::string& path) {
    OtherProgram reader(path);
    std::string verdict;
    // A store that did not open gives "error: not open", so it cannot pass for "ok".
    for (const auto& row : reader.rows("PRAGMA integrity_check")) verdict += row;
    return verdict;
}

std::string bytesOf(const std::string& path) {
    // A file that cannot be opened gives an empty string, as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
