#pragma once

// The security store: one SQLite file holding the procedures known, users
// and their groups, grants, where procedure security is defined, control
// settings and companies. Texts go in and come out as Windows-1252; the file
// holds UTF-8. Procedure and control names are stored as given and matched
// by a folded key the store computes itself (see Names.h), never by a
// database collation. Every value is bound to a prepared statement, never
// written into SQL. What the store answers and changes is StoreOperations';
// this class opens and checks the file and runs them on its connection.
//
// The schema is versioned: the file's user_version is the number of the last
// migration applied, and its application_id marks it as ours. A file of a
// newer version, of another program, or that fails its checks is refused.
// The file is kept in WAL mode, and every wait for a lock another program
// holds lasts up to the busy timeout, so a host and the administration tool
// can use one store at once. A change of several statements is one
// transaction that takes the write lock first, so two writers at once
// both see their change kept.
//
// A file this process can only read opens read-only: queries answer, and
// every change fails with FailureKind::ReadOnly. A name longer than its
// field (Names.h) is refused with FailureKind::Refused, never cut.
//
// Not thread-safe: one thread at a time uses a SqliteStore (Security guards it).
// The library, the tests and the administration tool all go through it.

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Migrations.h"
#include "Names.h"
#include "Outcome.h"
#include "SqliteSession.h"
#include "StoreBackend.h"

namespace koblib {

enum class Opening : std::uint8_t {
    MustExist,        // a missing file is a failure, and nothing is created
    CreateIfMissing,  // a missing file is created with the demo defaults
};

enum class Contents : std::uint8_t {
    Empty,         // the schema only
    DemoDefaults,  // every user may run everything; no procedure or control security
};

class SqliteStore final : public StoreBackend {
  public:
    static constexpr int kSchemaVersion = koblib::kSchemaVersion;
    static constexpr std::int32_t kApplicationId = kStoreApplicationId;

    // Opens and checks the store at `path`, bringing an older schema up to date.
    static Outcome<std::unique_ptr<SqliteStore>> open(const std::string& path, Opening opening,
                                                      int busyTimeoutMs);
    // Creates a new store at `path`, which must not exist yet. The file appears
    // whole (written aside, then linked into place) and only its owner may
    // read it. Missing parent folders are created.
    static Outcome<Done> create(const std::string& path, Contents contents);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    const std::string& path() const { return path_; }
    bool readOnly() const override { return readOnly_; }
    // A failure when the file at the path is no longer the file opened.
    // Else `changedInPlace`, when given, tells whether its bytes may have
    // been written by anything but SQLite since it was opened (its size or
    // times changed): a copy written over it in place keeps its identity,
    // and SQLite's cache would go on answering from the pages it replaced.
    // Opening it again is safe.
    std::optional<Failure> checkFile(bool* changedInPlace = nullptr) const;

    // SQLite's log beside the store (path-wal), as it was when the store was
    // opened: device and inode, to tell whether a later log is the same file.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };
    const std::optional<FileIdentity>& logAtOpening() const { return log_; }
    FileIdentity identity() const { return {device_, inode_}; }
    // True when the log at `path` is `log`, still holds changes, and the
    // file at `path` is not `file`, whose log it is. SQLite knows a log by
    // the path alone and leaves the log of a store replaced while open where
    // it was; opening the new file would read the old store's pages into it.
    static bool holdsChangesOfAnother(const std::string& path, const FileIdentity& file,
                                      const FileIdentity& log);

    Outcome<Done> use(Access access,
                      const std::function<Outcome<Done>(StoreOperations&)>& work) override;
    using StoreBackend::use;

    // The query plan of each security call's query, one text per query with
    // a line per step, for tests that check they search indexes.
    std::vector<std::string> queryPlansForTesting();

  private:
    SqliteStore(std::string path, sqlite3* db);
    Outcome<Done> check();
    // A file without the tables the security calls read is no store of ours.
    Outcome<Done> checkQueries();
    Failure failure(int code, std::string_view doing) const;

    std::string path_;
    sqlite3* db_;
    bool readOnly_ = false;
    bool opening_ = false;  // checking the file, before any query or change
    int transactionDepth_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::optional<FileIdentity> log_;
    struct stat openedAs_ {};
    SqliteSession session_;
    StoreOperations operations_{session_};
};

}  // namespace koblib
