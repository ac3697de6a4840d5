/*
 * Builds, reads and damages store files for the tests, partly through SqliteStore and partly
 * behind its back with raw bytes or a separate SQLite connection. newStore creates a file and
 * hands over to openStore, and makeBadFile combines these helpers to produce each unusable file.
 * Where it starts from a real store, that store is closed before the file is altered.
 */
#pragma once

// Store files read, written and spoilt as another program would, and the
// kinds of file a store can be found as.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>

#include "SqliteStore.h"
#include "testsupport/TemporaryFolder.h"

namespace koblib::testing {

// A file that cannot be opened gives "", the same as an empty one.
inline std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs fixed SQL on a file as another program would.
inline void executeSql(const std::string& path, const std::string& sql) {
    // A failed ASSERT leaves only this function, so the calling test goes on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Reports a failure and returns null instead of stopping the test, as gtest's ASSERT macros cannot
// be used in a function that returns a value. Callers check for null.
inline std::unique_ptr<SqliteStore> openStore(const std::string& path) {
    auto opened = SqliteStore::open(path, 1000);
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.failure().reason);
    return opened.ok() ? std::move(opened.value()) : nullptr;
}

inline std::unique_ptr<SqliteStore> newStore(const std::string& path) {
    const auto made = SqliteStore::create(path, Folders::MustExist);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.failure().reason);
    return openStore(path);
}

// The ways a file at a store's path can be unusable.
enum class BadFile { Missing, Empty, NotADatabase, OtherDatabase, Newer, Corrupt, NoTables };

inline const char* nameOf(BadFile bad) {
    switch (bad) {
        case BadFile::Missing:
            return "missing";
        case BadFile::Empty:
            return "empty";
        case BadFile::NotADatabase:
            return "not a database";
        case BadFile::OtherDatabase:
            return "another program's database";
        case BadFile::Newer:
            return "newer version";
        case BadFile::Corrupt:
            return "corrupt";
        case BadFile::NoTables:
            return "our marks but no tables";
    }
    return "?";
}

inline void makeBadFile(BadFile bad, const std::string& path) {
    switch (bad) {
        case BadFile::Missing:
            break;
        case BadFile::Empty:
            writeFile(path, "");
            break;
        case BadFile::NotADatabase:
            writeFile(path, std::string(8192, 'x') + "; DROP TABLE grants; --");
            break;
        case BadFile::OtherDatabase:
            executeSql(path, "CREATE TABLE t (a); INSERT INTO t VALUES (1)");
            break;
        case BadFile::Newer: {
            // The temporary store is destroyed at the end of this statement, so it is closed
            // before its version is raised.
            newStore(path)->grant({}, {true, true, true, false});
            executeSql(path,
                       "PRAGMA user_version = " + std::to_string(SqliteStore::kSchemaVersion + 1));
            break;
        }
        case BadFile::Corrupt: {
            auto store = newStore(path);
            // 300 names of 60 letters come to 18,000 bytes, enough to pass the three-page check
            // below.
            for (int i = 0; i < 300; ++i)
                ASSERT_TRUE(store->addCompany(std::to_string(i), std::string(60, 'c')).ok());
            // Closed before its bytes are read, so no open connection is at work on the file while
            // it is overwritten.
            store.reset();
            // Keep the header page, so the file still looks like a store of ours.
            std::string bytes = contentsOf(path);
            ASSERT_GT(bytes.size(), 3 * 4096u);
            // Alters bytes 4096, 4103, 4110 and so on, about 585 in every 4096, so no later page
            // escapes.
            for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = '\xA5';
            writeFile(path, bytes);
            break;
        }
        case BadFile::NoTables:
            executeSql(path,
                       "PRAGMA application_id = " + std::to_string(SqliteStore::kApplicationId) +
                           "; PRAGMA user_version = 1; CREATE TABLE t (a)");
            break;
    }
}

}  // namespace koblib::testing
