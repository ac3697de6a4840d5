#pragma once

// Another program with the store open: a plain SQLite connection of its
// own, through the same SQLite library that KOBLIB uses, for locking the
// store, holding it open and reading it back as it stands on disk. Not
// thread-safe: one thread uses it.

#include <sqlite3.h>

#include <string>
#include <vector>

class OtherProgram {
  public:
    explicit OtherProgram(const std::string& path);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Runs fixed SQL; SQLite's message when it fails, else empty.
    std::string run(const std::string& sql);
    // Each row of a query, its columns joined by "|".
    std::vector<std::string> rows(const std::string& sql);

  private:
    sqlite3* db_ = nullptr;
};

// What PRAGMA integrity_check says of the file at `path` ("ok" when sound).
std::string integrityOf(const std::string& path);

// The file's bytes.
std::string bytesOf(const std::string& path);
