#include "SqliteStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "GrantUnion.h"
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

// Creates the folders above `path` that are missing, private to the user.
bool makeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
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

// What lets the person running the demo use the whole menu: every user may
// run every procedure with every right, no procedure has security defined,
// one group, and two companies every user may reach.
Outcome<Done> seedDemoDefaults(SqliteStore& store) {
    return store.transaction([](StoreOperations& o) -> Outcome<Done> {
        auto result = o.grant({}, {true, true, true, false});
        if (result.ok()) result = o.addGroup("0001", "Todos los usuarios");
        for (const auto& [code, name] : {std::pair{"01",
                                                   "Compa\xF1\xED"
                                                   "a Principal"},
                                         std::pair{"02",
                                                   "Compa\xF1\xED"
                                                   "a Secundaria"}}) {
            if (result.ok()) result = o.addCompany(code, name);
            if (result.ok()) result = o.allowCompany(std::nullopt, code);
        }
        return result;
    });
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
    // Reading a WAL store needs its -shm file beside it, which a user who may
    // write neither the file nor its folder cannot make.
    if (opening_ && readOnly_ &&
        ((code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_CANTOPEN))
        return failureOf(FailureKind::Other, path_,
                         "can only be read, and its folder cannot be written either, so the file "
                         "SQLite shares it through (" +
                             path_ + "-shm) cannot be made: it cannot be read");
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

Outcome<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::string& path, Opening opening,
                                                        int busyTimeoutMs) {
    if (path.empty()) return Failure{FailureKind::NoLocation, "koblib: no store is named"};
    if (namesServer(path)) return serverNotHere(path);
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        if (errno != ENOENT)
            return failureOf(FailureKind::Other, path,
                             "cannot be reached: " + std::string(std::strerror(errno)));
        if (opening == Opening::MustExist)
            return failureOf(FailureKind::Missing, path, "does not exist");
        auto made = create(path, Contents::DemoDefaults);
        // Another program may have created it meanwhile; then that one is used.
        if (::stat(path.c_str(), &before) != 0) {
            if (!made.ok()) return made.failure();
            return failureOf(FailureKind::Missing, path, "vanished right after it was created");
        }
    }
    if (!S_ISREG(before.st_mode))
        return failureOf(FailureKind::NotADatabase, path, "is not a regular file");
    if (before.st_size == 0) return failureOf(FailureKind::Empty, path, "is empty");

    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: opening never makes a file. A file that cannot
    // be written opens read-only.
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, db));
    if (rc != SQLITE_OK) return store->failure(rc, "opening it");
    store->readOnly_ = sqlite3_db_readonly(db, "main") == 1;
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

Outcome<Done> SqliteStore::create(const std::string& path, Contents contents) {
    if (path.empty()) return Failure{FailureKind::NoLocation, "koblib: no store is named"};
    if (namesServer(path)) return serverNotHere(path);
    if (!makeParents(path))
        return failureOf(FailureKind::Other, path,
                         "cannot get its folder: " + std::string(std::strerror(errno)));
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
            // WAL is kept in the file, so the store is in it from the start.
            if (const int w = execute(db, "PRAGMA journal_mode = WAL"); w != SQLITE_OK)
                result = store.failure(w, "creating it");
            else if (const int m = migrate(db, 0); m != SQLITE_OK)
                result = store.failure(m, "creating its tables");
            else if (contents == Contents::DemoDefaults)
                result = seedDemoDefaults(store);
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
    // A store made before WAL was used is moved to it; when another program
    // holds it just now, the next opening tries again.
    if (!readOnly_) execute(db_, "PRAGMA journal_mode = WAL");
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
