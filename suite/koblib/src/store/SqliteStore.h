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
// The file keeps a rollback journal (SQLite's DELETE mode), and every wait
// for a lock another program holds lasts up to the busy timeout, so a host
// and the administration tool can use one store at once. A change of several
// statements is one transaction that takes the write lock first, so two
// writers at once both see their change kept. A store left in WAL mode by an
// older KOBLIB is moved to the journal when a program that may write it opens
// it alone.
//
// A file this process may not write, or whose folder it may not write, opens
// read-only: SQLite makes no file beside it, queries answer, and every change
// fails with FailureKind::ReadOnly. A store that anyone but its owner and root
// could write, through its folder or SQLite's files beside it, is refused
// (StoreFolder.h). A name longer than its field (Names.h) is refused with
// FailureKind::Refused, never cut.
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

enum class Folders : std::uint8_t {
    MustExist,  // a missing folder above a new store is refused
    Make,       // missing folders are made, private to the user
};

class SqliteStore final : public StoreBackend {
  public:
    static constexpr int kSchemaVersion = koblib::kSchemaVersion;
    static constexpr std::int32_t kApplicationId = kStoreApplicationId;

    // Opens and checks the store at `path`, which must exist, bringing an
    // older schema up to date. Nothing is ever created.
    static Outcome<std::unique_ptr<SqliteStore>> open(const std::string& path, int busyTimeoutMs);
    // Creates a new store at `path`, which must not exist yet, holding the
    // schema and what `fill` writes, as one change. The file appears whole
    // (written aside, then linked into place) and only its owner may read it.
    using Fill = std::function<Outcome<Done>(StoreOperations&)>;
    static Outcome<Done> create(const std::string& path, Folders folders, const Fill& fill = {});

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

    // Replaces everything in the store with the store in the file `backup`
    // as one change under the write lock, so that a program that has the
    // store open reads all of the old or all of the new. The backup is only
    // read; it is checked and brought up to this schema in memory first, and
    // one that fails its checks leaves the store as it was.
    Outcome<Done> restoreFrom(const std::string& backup);

    Outcome<Done> use(Access access,
                      const std::function<Outcome<Done>(StoreOperations&)>& work) override;
    using StoreBackend::use;

    // The query plan of each security call's query, one text per query with
    // a line per step, for tests that check they search indexes.
    std::vector<std::string> queryPlansForTesting();

  private:
    SqliteStore(std::string path, sqlite3* db);
    // The backup at `path` copied into memory and checked as a store opened
    // for writing would be.
    static Outcome<std::unique_ptr<SqliteStore>> checkedCopy(const std::string& path);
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
