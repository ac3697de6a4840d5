#include "SqliteStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "GrantUnion.h"
#include "StoreFolder.h"
#include "StoreLocation.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

Failure failureOf(FailureKind kind, const std::string& path, std::string_view what) {
    std::string reason = "koblib: store " + path + " " + std::string(what);
    // SQLite's reports can run over several lines; a reason is one.
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    return {kind, std::move(reason)};
}

// A server URI is never taken for a file name: that would make a file of
// that name, and its messages would show the password.
Failure serverNotHere(const std::string& location) {
    return {FailureKind::Other,
            "koblib: store " + describeStore(location) +
                " is a PostgreSQL server, which this build of KOBLIB does not reach yet"};
}

// Runs our own fixed SQL (never outside text) on a bare connection.
int execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void harden(sqlite3* db, int busyTimeoutMs) {
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // A store from elsewhere must not run functions through its schema, and
    // SQL must not be able to damage the file's structure.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    execute(db, "PRAGMA foreign_keys = ON");
    execute(db, "PRAGMA cell_size_check = ON");
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a file's header says of its journal: SQLite's bytes 18 and 19 are 2
// for WAL.
bool inWalMode(const std::string& path) {
    unsigned char header[20] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    return read && (header[18] == 2 || header[19] == 2);
}

// True when this process may write the file and make files in its folder,
// as SQLite's journal needs.
bool mayWrite(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 &&
           ::faccessat(AT_FDCWD, folderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The regular, non-empty file at `path`, or why it is no store.
Outcome<struct stat> storeFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT
                   ? failureOf(FailureKind::Missing, path, "does not exist")
                   : failureOf(FailureKind::Other, path,
                               "cannot be reached: " + std::string(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return failureOf(FailureKind::NotADatabase, path, "is not a regular file");
    if (info.st_size == 0) return failureOf(FailureKind::Empty, path, "is empty");
    return info;
}

}  // namespace

SqliteStore::SqliteStore(std::string path, sqlite3* db)
    : path_(std::move(path)),
      db_(db),
      session_(db, [this](int code, std::string_view doing) { return failure(code, doing); }) {}

// close_v2 waits for the member statements, finalised after this body.
SqliteStore::~SqliteStore() {
    sqlite3_close_v2(db_);
}

Failure SqliteStore::failure(int code, std::string_view doing) const {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    // A change cut short leaves its journal, which only a program that may
    // write the store can roll back; until then the file holds half of it.
    if (code == SQLITE_READONLY_ROLLBACK)
        return failureOf(FailureKind::Other, path_,
                         "holds a change that was cut short (" + path_ +
                             "-journal), which only a program that may write the store can undo: "
                             "it is not read until then");
    // A write cut short (a file size limit, a full disk SQLite cannot tell
    // apart) is no room either.
    if (code == SQLITE_IOERR_WRITE) code = SQLITE_FULL;
    switch (code & 0xff) {
        case SQLITE_NOTADB:
            return failureOf(FailureKind::NotADatabase, path_, "is not a database");
        case SQLITE_CORRUPT:
            return failureOf(FailureKind::Corrupt, path_, "is damaged (" + message + ")");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return failureOf(FailureKind::Busy, path_, "is locked by another program");
        // SQLite has rolled the change back; what the file holds is as it was.
        case SQLITE_FULL:
            return failureOf(FailureKind::Full, path_,
                             "has no room for the change, which was not made (" + message + ")");
        case SQLITE_READONLY:
            return failureOf(FailureKind::ReadOnly, path_,
                             "can only be read; the change is refused (" + message + ")");
        default:
            return failureOf(FailureKind::Other, path_,
                             "failed while " + std::string(doing) + ": " + message);
    }
}

Outcome<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::string& path,
                                                        int busyTimeoutMs) {
    if (path.empty()) return Failure{FailureKind::NoLocation, "koblib: no store is named"};
    if (namesServer(path)) return serverNotHere(path);
    const auto found = storeFile(path);
    if (!found.ok()) return found.failure();
    const struct stat before = found.value();
    if (auto unsafe = writableByOthers(path, before))
        return failureOf(FailureKind::Other, path, *unsafe);
    // A reader opens the file read-only, so that SQLite makes no file beside
    // it; a WAL store cannot be read so (its -shm is written by every reader).
    const bool readOnly = !mayWrite(path);
    if (readOnly && inWalMode(path))
        return failureOf(FailureKind::Other, path,
                         "is in WAL mode, which a program that may not write it cannot read "
                         "safely; its owner opening it once (any koblib-admin command) moves it "
                         "out of it");

    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: opening never makes a file.
    const int rc = sqlite3_open_v2(
        path.c_str(), &db,
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_EXRESCODE, nullptr);
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, db));
    if (rc != SQLITE_OK) return store->failure(rc, "opening it");
    store->readOnly_ = readOnly || sqlite3_db_readonly(db, "main") == 1;
    harden(db, busyTimeoutMs);
    store->opening_ = true;
    if (auto checked = store->check(); !checked.ok()) return checked.failure();
    if (auto usable = store->checkQueries(); !usable.ok()) return usable.failure();
    store->opening_ = false;

    // What was checked must be the file that was found.
    struct stat after {};
    if (::stat(path.c_str(), &after) != 0 || !sameFile(before, after))
        return failureOf(FailureKind::Replaced, path, "was replaced while it was being opened");
    store->device_ = after.st_dev;
    store->inode_ = after.st_ino;
    store->openedAs_ = after;
    if (struct stat log{}; ::stat((path + "-wal").c_str(), &log) == 0)
        store->log_ = FileIdentity{log.st_dev, log.st_ino};
    return store;
}

Outcome<Done> SqliteStore::create(const std::string& path, Folders folders, const Fill& fill) {
    if (path.empty()) return Failure{FailureKind::NoLocation, "koblib: no store is named"};
    if (namesServer(path)) return serverNotHere(path);
    const std::string folder = folderOf(path);
    if (folders == Folders::Make) {
        if (const int error = makeParentFolders(path))
            return failureOf(FailureKind::Other, path,
                             "cannot get its folder: " + std::string(std::strerror(error)));
    } else if (struct stat info{}; ::stat(folder.c_str(), &info) != 0 && errno == ENOENT) {
        return failureOf(FailureKind::Missing, path,
                         "cannot be made: its folder " + folder + " does not exist");
    }
    std::string temporary = path + ".new-XXXXXX";
    const int fd = ::mkstemp(temporary.data());  // owner-only, as a security store should be
    if (fd < 0)
        return failureOf(FailureKind::Other, path,
                         "cannot be written: " + std::string(std::strerror(errno)));
    ::close(fd);

    Outcome<Done> result = Done{};
    {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(temporary.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
        SqliteStore store(path, db);
        if (rc != SQLITE_OK) {
            result = store.failure(rc, "creating it");
        } else {
            harden(db, 0);
            if (const int m = migrate(db, 0); m != SQLITE_OK)
                result = store.failure(m, "creating its tables");
            else if (fill)
                result = store.transaction(fill);
        }
    }
    // SQLite's files left beside a store removed while a connection had it
    // open belong to no store now; a new one must not take them for its own.
    struct stat existing {};
    if (result.ok() && ::stat(path.c_str(), &existing) != 0 && errno == ENOENT)
        for (const char* own : {"-wal", "-shm"}) ::unlink((path + own).c_str());
    if (result.ok() && ::link(temporary.c_str(), path.c_str()) != 0)
        result = failureOf(FailureKind::Other, path,
                           errno == EEXIST
                               ? "already exists"
                               : "cannot be put in place: " + std::string(std::strerror(errno)));
    ::unlink(temporary.c_str());
    return result;
}

Outcome<std::unique_ptr<SqliteStore>> SqliteStore::checkedCopy(const std::string& path) {
    if (const auto found = storeFile(path); !found.ok()) return found.failure();
    sqlite3* source = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    SqliteStore backup(path, source);
    if (rc != SQLITE_OK) return backup.failure(rc, "opening it");
    harden(source, 0);

    sqlite3* memory = nullptr;
    rc = sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE,
                         nullptr);
    std::unique_ptr<SqliteStore> copy(new SqliteStore(path, memory));
    if (rc != SQLITE_OK) return copy->failure(rc, "copying it");
    harden(memory, 0);
    // A copy into memory keeps the page size it starts with.
    Statement size;
    rc = size.prepare(source, "PRAGMA page_size");
    if (rc == SQLITE_OK) rc = size.step();
    if (rc != SQLITE_ROW) return backup.failure(rc, "reading its header");
    execute(memory, ("PRAGMA page_size = " + std::to_string(size.integer(0))).c_str());
    size.reset();
    sqlite3_backup* pages = sqlite3_backup_init(memory, "main", source, "main");
    if (!pages) return copy->failure(sqlite3_errcode(memory), "copying it");
    sqlite3_backup_step(pages, -1);
    if (const int copied = sqlite3_backup_finish(pages); copied != SQLITE_OK)
        return backup.failure(copied, "copying it");
    // The pages keep a WAL backup's mark, which the store would take on:
    // the copy is marked for the rollback journal instead.
    sqlite3_int64 bytes = 0;
    unsigned char* image = sqlite3_serialize(memory, "main", &bytes, 0);
    if (!image) return copy->failure(SQLITE_NOMEM, "copying it");
    if (bytes > 19) image[18] = image[19] = 1;
    rc = sqlite3_deserialize(memory, "main", image, bytes, bytes,
                             SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK) return copy->failure(rc, "copying it");
    copy->opening_ = true;
    if (auto checked = copy->check(); !checked.ok()) return checked.failure();
    if (auto usable = copy->checkQueries(); !usable.ok()) return usable.failure();
    copy->opening_ = false;
    return copy;
}

Outcome<Done> SqliteStore::restoreFrom(const std::string& backup) {
    if (readOnly_)
        return failureOf(FailureKind::ReadOnly, path_, "can only be read; changes are refused");
    auto copy = checkedCopy(backup);
    if (!copy.ok()) return copy.failure();
    sqlite3_backup* pages = sqlite3_backup_init(db_, "main", copy.value()->db_, "main");
    if (!pages) return failure(sqlite3_errcode(db_), "restoring it");
    // One step copies every page in one transaction of this connection,
    // which waits for the write lock as any change does.
    int rc = sqlite3_backup_step(pages, -1);
    const int finished = sqlite3_backup_finish(pages);
    if (rc == SQLITE_DONE) rc = finished;
    if (rc != SQLITE_OK) return failure(rc, "restoring it");
    return Done{};
}

Outcome<Done> SqliteStore::check() {
    auto number = [&](const char* pragma) -> Outcome<std::int64_t> {
        Statement s;
        int rc = s.prepare(db_, pragma);
        if (rc == SQLITE_OK) rc = s.step();
        if (rc != SQLITE_ROW) return failure(rc, "reading its header");
        return s.integer(0);
    };
    const auto id = number("PRAGMA application_id");
    if (!id.ok()) return id.failure();
    if (id.value() != kApplicationId)
        return failureOf(FailureKind::NotAStore, path_, "is not a KOBLIB store");
    const auto version = number("PRAGMA user_version");
    if (!version.ok()) return version.failure();
    if (version.value() > kSchemaVersion)
        return failureOf(FailureKind::Newer, path_,
                         "was written by a newer KOBLIB (schema " +
                             std::to_string(version.value()) + ", this one knows up to " +
                             std::to_string(kSchemaVersion) + ")");
    if (version.value() < 1)
        return failureOf(FailureKind::NotAStore, path_, "has no KOBLIB schema");

    Statement quick;
    int rc = quick.prepare(db_, "PRAGMA quick_check(1)");
    if (rc == SQLITE_OK) rc = quick.step();
    if (rc != SQLITE_ROW) return failure(rc, "checking it");
    if (const auto verdict = quick.text(0); verdict != "ok")
        return failureOf(FailureKind::Corrupt, path_, "is damaged (" + verdict + ")");
    quick.reset();

    if (version.value() < kSchemaVersion) {
        if (readOnly_)
            return failureOf(FailureKind::ReadOnly, path_,
                             "has schema " + std::to_string(version.value()) +
                                 " and can only be read, so it cannot be brought up to " +
                                 std::to_string(kSchemaVersion));
        if (const int m = migrate(db_, static_cast<int>(version.value())); m != SQLITE_OK)
            return (m & 0xff) == SQLITE_ERROR
                       ? failureOf(FailureKind::NotAStore, path_,
                                   "does not have the tables of its schema " +
                                       std::to_string(version.value()))
                       : failure(m, "bringing its schema up to date");
    }
    // A store an older KOBLIB kept in WAL mode is moved to the rollback
    // journal, which readers share without writing; when another program
    // has it open just now, the next opening tries again.
    if (!readOnly_) execute(db_, "PRAGMA journal_mode = DELETE");
    return Done{};
}

Outcome<Done> SqliteStore::checkQueries() {
    for (const auto& sql : StoreOperations::securityQueriesForTesting()) {
        Statement statement;
        if (const int rc = statement.prepare(db_, SqliteSession::sqliteText(sql)); rc != SQLITE_OK)
            return (rc & 0xff) == SQLITE_ERROR
                       ? failureOf(FailureKind::NotAStore, path_,
                                   "does not have the tables expected (" +
                                       std::string(sqlite3_errmsg(db_)) + ")")
                       : failure(rc, "preparing its queries");
    }
    return Done{};
}

bool SqliteStore::holdsChangesOfAnother(const std::string& path, const FileIdentity& file,
                                        const FileIdentity& log) {
    // A log of no more than its 32-byte header holds no page.
    constexpr off_t kLogHeaderSize = 32;
    struct stat now {};
    if (::stat((path + "-wal").c_str(), &now) != 0 || FileIdentity{now.st_dev, now.st_ino} != log ||
        now.st_size <= kLogHeaderSize)
        return false;
    // The store moved back is the log's own.
    return ::stat(path.c_str(), &now) != 0 || FileIdentity{now.st_dev, now.st_ino} != file;
}

std::optional<Failure> SqliteStore::checkFile(bool* changedInPlace) const {
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0) {
        if (errno == ENOENT)
            return failureOf(FailureKind::Replaced, path_, "was removed while open");
        return failureOf(FailureKind::Other, path_,
                         "cannot be reached: " + std::string(std::strerror(errno)));
    }
    if (now.st_dev != device_ || now.st_ino != inode_)
        return failureOf(FailureKind::Replaced, path_, "was replaced while open");
    auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    if (changedInPlace)
        *changedInPlace = now.st_size != openedAs_.st_size ||
                          !same(now.st_mtim, openedAs_.st_mtim) ||
                          !same(now.st_ctim, openedAs_.st_ctim);
    return std::nullopt;
}

Outcome<Done> SqliteStore::use(Access access,
                               const std::function<Outcome<Done>(StoreOperations&)>& work) {
    // Inside a transaction every access is part of it.
    if (access == Access::Single || transactionDepth_ > 0) return work(operations_);
    const bool changing = access == Access::Changing;
    if (changing && readOnly_)
        return failureOf(FailureKind::ReadOnly, path_, "can only be read; changes are refused");
    // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so
    // nothing read inside can be changed by another writer before the commit.
    if (const int rc = execute(db_, changing ? "BEGIN IMMEDIATE" : "BEGIN"); rc != SQLITE_OK)
        return failure(rc, changing ? "starting a change" : "reading it");
    ++transactionDepth_;
    auto result = work(operations_);
    --transactionDepth_;
    if (result.ok())
        if (const int rc = execute(db_, "COMMIT"); rc != SQLITE_OK)
            result = failure(rc, changing ? "saving" : "reading it");
    if (!result.ok()) execute(db_, "ROLLBACK");
    return result;
}

std::vector<std::string> SqliteStore::queryPlansForTesting() {
    std::vector<std::string> plans;
    for (const auto& sql : StoreOperations::securityQueriesForTesting()) {
        Statement explain;
        std::string plan;
        if (explain.prepare(db_, "EXPLAIN QUERY PLAN " + SqliteSession::sqliteText(sql)) ==
            SQLITE_OK)
            while (explain.step() == SQLITE_ROW) plan += explain.text(3) + "\n";
        plans.push_back(plan);
    }
    return plans;
}

}  // namespace koblib
