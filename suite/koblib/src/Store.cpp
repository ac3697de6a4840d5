/*
 * Keeps users, groups, grants, procedures, control rules and companies in one SQLite file. open()
 * finds or creates the file, checks and migrates it, prepares the lookup queries and remembers the
 * file's identity for checkFile(). Names arrive in CP1252, are brought to one form by helpers such
 * as userName() and nameKey(), and are stored as UTF-8; names read back are converted the other
 * way. Changes run as single statements or inside transaction(), which nested calls join. SQLite's
 * codes become a Failure through failure(), which adds the connection's latest message.
 */
#include "Store.h"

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

std::string utf8(std::string_view cp1252) {
    return rt::toUtf8(cp1252);
}

// No value stays no value, so that bindOrNull() can write NULL. NULL has a meaning in these
// tables: every application, every procedure, every user or, in users.group_code, no group.
std::optional<std::string> utf8OrNull(const std::optional<std::string>& cp1252) {
    return cp1252 ? std::optional(utf8(*cp1252)) : std::nullopt;
}

// The reading side of utf8OrNull(): NULL comes back as no value and so stays apart from an empty
// text.
std::optional<std::string> textOrNull(const Statement& s, int column) {
    return s.isNull(column) ? std::nullopt : std::optional(rt::fromUtf8(s.text(column)));
}

// `what` must be a phrase that goes on from the path: for /a/b.sqlite and "is empty" the reason
// becomes "koblib: store /a/b.sqlite is empty".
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
    // Result rows are dropped and no error text is fetched; a caller that needs one hands the
    // returned code to failure(), which asks the connection for it.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Creates the folders above `path` that are missing, private to the user.
bool makeParents(const std::string& path) {
    // The search starts at 1 to skip the root slash. For "/a/b/c.db" it stops at slashes 2 and 4
    // and makes "/a" and then "/a/b"; the last part has no slash after it, so the store itself is
    // never made as a folder.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // A folder that is already there is the usual case and counts as success. On any other
        // error errno is left as it is, because create() puts it into its message.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// These settings belong to the connection and not to the file, so open() and create() both apply
// them. open() does so before check(), so that the first query on a found file already runs under
// them.
void harden(sqlite3* db, int busyTimeoutMs) {
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // A store from elsewhere must not run functions through its schema, and
    // SQL must not be able to damage the file's structure.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // SQLite leaves foreign keys off unless each connection asks for them. Without this the ON
    // DELETE CASCADE that removeGroup() and removeCompany() count on would do nothing.
    execute(db, "PRAGMA foreign_keys = ON");
    // Makes SQLite check the cell sizes of a page as it reads it, so that damage shows up as an
    // error early on.
    execute(db, "PRAGMA cell_size_check = ON");
}

// Both numbers are needed: an inode number is unique only within its own device.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What lets the person running the demo use the whole menu: every user may
// run every procedure with every right, no procedure has security defined,
// one group, and two companies every user may reach.
Outcome<Done> seedDemoDefaults(Store& store) {
    // grant() and allowCompany() open transactions of their own; inside this one they join it, so
    // the defaults are saved all together or not at all. After the first failure the `result.ok()`
    // tests skip the remaining steps, and the failure returned here causes the rollback.
    return store.transaction([&]() -> Outcome<Done> {
        auto result = store.grant({}, {true, true, true, false});
        if (result.ok()) result = store.addGroup("0001", "Todos los usuarios");
        // The names are CP1252 bytes, as the Store's methods expect. Each literal is cut before
        // the "a" because a hex escape takes in every hex digit that follows: "\xEDa" would be
        // read as one number. A company is added before access to it is given, since
        // allowCompany() refuses an unknown code.
        for (const auto& [code, name] : {std::pair{"01",
                                                   "Compa\xF1\xED"
                                                   "a Principal"},
                                         std::pair{"02",
                                                   "Compa\xF1\xED"
                                                   "a Secundaria"}}) {
            if (result.ok()) result = store.addCompany(code, name);
            if (result.ok()) result = store.allowCompany(std::nullopt, code);
        }
        return result;
    });
}

// Ends a run of a statement whatever way the function leaves.
struct ResetOnExit {
    // Must outlive this object. A member query left in the middle of a run would keep its read
    // transaction open, and SQLite refuses to bind new values to it until it is reset.
    Statement& statement;
    ~ResetOnExit() { statement.reset(); }
};

// These spellings are what the grants table holds, and the SQL of grantQuery_, removeGroup() and
// removeUser() repeats them, so a change here has to be made there and in kindOf() too.
const char* kindText(GranteeKind kind) {
    switch (kind) {
        case GranteeKind::User:
            return "user";
        case GranteeKind::Group:
            return "group";
        case GranteeKind::Everyone:
            return "everyone";
    }
    return "everyone";
}

// The inverse of kindText(), used when contents() lists the grants. Text other than "user" and
// "group" is read as Everyone.
GranteeKind kindOf(std::string_view text) {
    if (text == "user") return GranteeKind::User;
    if (text == "group") return GranteeKind::Group;
    return GranteeKind::Everyone;
}

// A grantee's name as stored: a user exactly, a group without padding.
std::string granteeName(const Grantee& grantee) {
    // Writing and revoking a grant both go through this form, and grantFor() looks a user up by
    // the same userName(). Everyone is stored under the empty name, which grantQuery_ searches for
    // as grantee = ''.
    switch (grantee.kind) {
        case GranteeKind::User:
            return userName(grantee.name);
        case GranteeKind::Group:
            return groupCode(grantee.name);
        case GranteeKind::Everyone:
            return "";
    }
    return "";
}

std::string describe(const Grantee& grantee) {
    if (grantee.kind == GranteeKind::Everyone) return "everyone";
    return std::string(kindText(grantee.kind)) + " " + quoted(grantee.name);
}

std::string describe(const GrantScope& scope) {
    // A part without a value reads as "every": a scope for everyone with neither application nor
    // procedure gives "everyone in every application for every procedure".
    return describe(scope.grantee) + " in " +
           (scope.application ? "application " + quoted(*scope.application)
                              : std::string("every application")) +
           " for " +
           (scope.procedure ? "procedure " + quoted(*scope.procedure)
                            : std::string("every procedure"));
}

}  // namespace

// Takes over `db`, which may be null or come from a failed open; the destructor closes it. No
// query is prepared here, so the lookups and recordProcedure() need a Store that came from open(),
// while create() uses a bare one for changes that prepare their own statements.
Store::Store(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

// close_v2 waits for the member statements, finalised after this body.
Store::~Store() {
    // Closing a null connection does nothing, so a Store built after a failed open can be
    // destroyed like any other.
    sqlite3_close_v2(db_);
}

// sqlite3_errmsg() describes the latest call on the connection, so a caller should come here
// before it runs more SQL. Without a connection, as when SQLite could not allocate one, only the
// general text for the code is left. `doing` appears in the default case alone.
Failure Store::failure(int code, std::string_view doing) const {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    // Reading a WAL store needs its -shm file beside it, which a user who may
    // write neither the file nor its folder cannot make.
    if (opening_ && readOnly_ &&
        ((code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_CANTOPEN))
        return failureOf(FailureKind::Other, path_,
                         "can only be read, and its folder cannot be written either, so the file "
                         "SQLite shares it through (" +
                             path_ + "-shm) cannot be made: it cannot be read");
    // Connections are opened with extended result codes, whose low byte is the basic code.
    // SQLITE_BUSY_SNAPSHOT, for instance, is 517, and 517 & 0xff is 5, SQLITE_BUSY; compared whole
    // it would fall to the default case.
    switch (code & 0xff) {
        case SQLITE_NOTADB:
            return failureOf(FailureKind::NotADatabase, path_, "is not a database");
        case SQLITE_CORRUPT:
            return failureOf(FailureKind::Corrupt, path_, "is damaged (" + message + ")");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return failureOf(FailureKind::Busy, path_, "is locked by another program");
        case SQLITE_READONLY:
            return failureOf(FailureKind::ReadOnly, path_,
                             "can only be read; the change is refused (" + message + ")");
        default:
            return failureOf(FailureKind::Other, path_,
                             "failed while " + std::string(doing) + ": " + message);
    }
}

// For changes turned down by the store's own rules, with no SQLite error behind them. The reason
// is passed on whole, so callers write the "koblib: " prefix themselves.
Failure Store::refused(std::string reason) const {
    return {FailureKind::Refused, std::move(reason)};
}

// Goes from cheap to costly tests: location, existence, file type and size, and only then SQLite,
// the header, the damage check and the queries. Each ends with its own FailureKind, so that a
// caller can tell a missing store from an empty, foreign or damaged one. A missing file is created
// only when `opening` is not MustExist.
Outcome<std::unique_ptr<Store>> Store::open(const std::string& path, Opening opening,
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
        // The result is not judged at once, because the stat() below decides. If another program
        // puts its store in place first, create() fails with "already exists", yet the file is
        // there and gets opened; only when there is still no file does the failure count.
        auto made = create(path, Contents::DemoDefaults);
        // Another program may have created it meanwhile; then that one is used.
        if (::stat(path.c_str(), &before) != 0) {
            if (!made.ok()) return made.failure();
            return failureOf(FailureKind::Missing, path, "vanished right after it was created");
        }
    }
    // stat() follows symbolic links, so a link to a regular file passes, while a folder, pipe or
    // device is turned away before SQLite touches it.
    if (!S_ISREG(before.st_mode))
        return failureOf(FailureKind::NotADatabase, path, "is not a regular file");
    // SQLite takes a file of zero bytes for a new, empty database, so it would open without an
    // error and only fail later as something that is not a store.
    if (before.st_size == 0) return failureOf(FailureKind::Empty, path, "is empty");

    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: opening never makes a file. A file that cannot
    // be written opens read-only.
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    // Built before `rc` is looked at: SQLite usually hands back a connection even when opening
    // fails. The Store then closes it, and failure() can still read its message.
    std::unique_ptr<Store> store(new Store(path, db));
    if (rc != SQLITE_OK) return store->failure(rc, "opening it");
    // SQLite falls back to reading when the file is write-protected, without reporting an error,
    // so it has to be asked. The flag makes changes fail early with FailureKind::ReadOnly and
    // keeps check() from migrating.
    store->readOnly_ = sqlite3_db_readonly(db, "main") == 1;
    harden(db, busyTimeoutMs);
    // While this is set, failure() explains read-only and cannot-open errors by the -shm file that
    // cannot be made. It covers just the first reads, in check() and prepareQueries(); later the
    // same codes have their ordinary meaning.
    store->opening_ = true;
    if (auto checked = store->check(); !checked.ok()) return checked.failure();
    if (auto prepared = store->prepareQueries(); !prepared.ok()) return prepared.failure();
    store->opening_ = false;

    // What was checked must be the file that was found.
    struct stat after {};
    if (::stat(path.c_str(), &after) != 0 || !sameFile(before, after))
        return failureOf(FailureKind::Replaced, path, "was replaced while it was being opened");
    // The identity that checkFile() later compares with the file found at the path.
    store->device_ = after.st_dev;
    store->inode_ = after.st_ino;
    return store;
}

// The store is built under a temporary name and linked to `path` when it is complete, so another
// program sees either no store or a finished one. An existing file is never replaced. On failure
// the temporary file is removed and `path` is not made, though folders made on the way stay.
Outcome<Done> Store::create(const std::string& path, Contents contents) {
    if (path.empty()) return Failure{FailureKind::NoLocation, "koblib: no store is named"};
    if (namesServer(path)) return serverNotHere(path);
    if (!makeParents(path))
        return failureOf(FailureKind::Other, path,
                         "cannot get its folder: " + std::string(std::strerror(errno)));
    // In the same folder as the store, because a hard link cannot cross file systems. mkstemp()
    // overwrites the six X's in place, so this string holds the real name afterwards.
    std::string temporary = path + ".new-XXXXXX";
    const int fd = ::mkstemp(temporary.data());  // owner-only, as a security store should be
    if (fd < 0)
        return failureOf(FailureKind::Other, path,
                         "cannot be written: " + std::string(std::strerror(errno)));
    ::close(fd);

    Outcome<Done> result = Done{};
    {
        // This block ends before the link is made, which closes the connection. Closing the last
        // connection moves what is in the WAL into the main file, so that the one file being
        // linked holds everything; the temporary -wal file would not be found under the new name.
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(temporary.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
        // Given `path` and not the temporary name, so that failure messages name the store the
        // caller asked for.
        Store store(path, db);
        if (rc != SQLITE_OK) {
            result = store.failure(rc, "creating it");
        } else {
            // No waiting for locks: the file has a fresh name that other programs have no reason
            // to open.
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
    // Only when no store is at `path`: beside an existing one, the -wal file can hold committed
    // changes that are not yet in the main file.
    if (result.ok() && ::stat(path.c_str(), &existing) != 0 && errno == ENOENT)
        for (const char* own : {"-wal", "-shm"}) ::unlink((path + own).c_str());
    // link() fails with EEXIST when the name is taken, where rename() would silently replace the
    // other file. The temporary name is a second name for the same file, so removing it afterwards
    // leaves the store in place.
    if (result.ok() && ::link(temporary.c_str(), path.c_str()) != 0)
        result = failureOf(FailureKind::Other, path,
                           errno == EEXIST
                               ? "already exists"
                               : "cannot be put in place: " + std::string(std::strerror(errno)));
    ::unlink(temporary.c_str());
    return result;
}

// Tells whose file this is before judging its health: application id, then schema version, then
// the damage check, and only then the migration. Nothing is written until all the reading tests
// have passed, so a foreign, newer or damaged file is left as it was found.
Outcome<Done> Store::check() {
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
    // A newer schema is refused even for reading, since the queries here may not fit its tables.
    // Version 0, which SQLite reports when none was ever set, is caught by the test below it.
    if (version.value() > kSchemaVersion)
        return failureOf(FailureKind::Newer, path_,
                         "was written by a newer KOBLIB (schema " +
                             std::to_string(version.value()) + ", this one knows up to " +
                             std::to_string(kSchemaVersion) + ")");
    if (version.value() < 1)
        return failureOf(FailureKind::NotAStore, path_, "has no KOBLIB schema");

    // The argument 1 stops the check at the first problem. A sound file gives the single row "ok";
    // otherwise the row describes the damage and goes into the message.
    Statement quick;
    int rc = quick.prepare(db_, "PRAGMA quick_check(1)");
    if (rc == SQLITE_OK) rc = quick.step();
    if (rc != SQLITE_ROW) return failure(rc, "checking it");
    if (const auto verdict = quick.text(0); verdict != "ok")
        return failureOf(FailureKind::Corrupt, path_, "is damaged (" + verdict + ")");
    // Ends the read before the steps below, as SQLite cannot switch a database to WAL while
    // another statement on the same connection is still running.
    quick.reset();

    if (version.value() < kSchemaVersion) {
        // A store with an old schema is not opened read-only as it stands: the prepared queries
        // are written for the current one.
        if (readOnly_)
            return failureOf(FailureKind::ReadOnly, path_,
                             "has schema " + std::to_string(version.value()) +
                                 " and can only be read, so it cannot be brought up to " +
                                 std::to_string(kSchemaVersion));
        // Starts from the version found, where create() starts from 0. A plain SQLITE_ERROR means
        // that the SQL did not fit the tables, so the file has the right id but not the contents
        // its version promises; busy, full or read-only errors go through failure().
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

// Runs after check(), so that the SQL is compiled against the migrated tables. Preparing also
// proves that the tables and columns named in it exist, which the version number alone does not.
Outcome<Done> Store::prepareQueries() {
    // In grantQuery_, ?1 is the application, ?2 the user and ?3 the procedure key. The group is
    // looked up inside the query; for an unknown user or one without a group the subquery is NULL,
    // equality with NULL is not true, and the group branches give no rows.
    const std::pair<Statement*, const char*> queries[] = {
        // Each grantee's grants for the procedure and for every procedure,
        // each branch one search of grants_lookup; grantFor takes each
        // grantee's most specific row and the union of those.
        {&grantQuery_,
         "SELECT 0, 0, application IS NULL, may_add, may_change, may_delete, view_only"
         " FROM grants WHERE grantee_kind = 'user' AND grantee = ?2 AND procedure_key = ?3"
         " AND (application = ?1 OR application IS NULL)"
         " UNION ALL SELECT 0, 1, application IS NULL, may_add, may_change, may_delete, view_only"
         " FROM grants WHERE grantee_kind = 'user' AND grantee = ?2 AND procedure_key IS NULL"
         " AND (application = ?1 OR application IS NULL)"
         " UNION ALL SELECT 1, 0, application IS NULL, may_add, may_change, may_delete, view_only"
         " FROM grants WHERE grantee_kind = 'group'"
         " AND grantee = (SELECT group_code FROM users WHERE name = ?2) AND procedure_key = ?3"
         " AND (application = ?1 OR application IS NULL)"
         " UNION ALL SELECT 1, 1, application IS NULL, may_add, may_change, may_delete, view_only"
         " FROM grants WHERE grantee_kind = 'group'"
         " AND grantee = (SELECT group_code FROM users WHERE name = ?2) AND procedure_key IS NULL"
         " AND (application = ?1 OR application IS NULL)"
         " UNION ALL SELECT 2, 0, application IS NULL, may_add, may_change, may_delete, view_only"
         " FROM grants WHERE grantee_kind = 'everyone' AND grantee = '' AND procedure_key = ?3"
         " AND (application = ?1 OR application IS NULL)"
         " UNION ALL SELECT 2, 1, application IS NULL, may_add, may_change, may_delete, view_only"
         " FROM grants WHERE grantee_kind = 'everyone' AND grantee = '' AND procedure_key IS NULL"
         " AND (application = ?1 OR application IS NULL)"},
        {&securityQuery_,
         "SELECT 1 FROM procedure_security WHERE application = ?1 AND procedure_key = ?2"},
        {&controlQuery_,
         "SELECT setting FROM control_security WHERE application = ?1 AND group_code = ?2"
         " AND procedure_key = ?3 AND control_key = ?4"},
        {&groupQuery_, "SELECT group_code FROM users WHERE name = ?1"},
        {&recordStatement_,
         "INSERT INTO procedures (application, name_key, name, module, underscore_name)"
         " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO NOTHING"},
    };
    // A missing table or column is reported by SQLite as a plain SQLITE_ERROR, and that is what
    // turns into NotAStore here. Other codes, such as busy, say nothing about the tables and keep
    // their own meaning.
    for (const auto& [statement, sql] : queries)
        if (const int rc = statement->prepare(db_, sql); rc != SQLITE_OK)
            return (rc & 0xff) == SQLITE_ERROR
                       ? failureOf(FailureKind::NotAStore, path_,
                                   "does not have the tables expected (" +
                                       std::string(sqlite3_errmsg(db_)) + ")")
                       : failure(rc, "preparing its queries");
    return Done{};
}

// An open connection goes on reading the old file after the path has been removed or given to
// another one, and SQL alone would not show it. Comparing device and inode with those kept by
// open() does. No value means that the path still leads to the open file.
std::optional<Failure> Store::checkFile() const {
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0) {
        if (errno == ENOENT)
            return failureOf(FailureKind::Replaced, path_, "was removed while open");
        return failureOf(FailureKind::Other, path_,
                         "cannot be reached: " + std::string(std::strerror(errno)));
    }
    if (now.st_dev != device_ || now.st_ino != inode_)
        return failureOf(FailureKind::Replaced, path_, "was replaced while open");
    return std::nullopt;
}

// Three outcomes are kept apart: a Failure when the store could not be read, no value when no
// grant applies, and otherwise the rights that GrantUnion works out from all matching rows.
Outcome<std::optional<Rights>> Store::grantFor(std::string_view procedure,
                                               std::string_view application,
                                               std::string_view user) {
    // A name that does not fit its kind is answered as having no grant, not as a failure, and the
    // query is not run.
    if (!fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application) ||
        !fits(NameKind::User, user))
        return std::optional<Rights>{};
    ResetOnExit done{grantQuery_};
    // Bindings survive a reset, so every parameter is set anew on each call; one left out would
    // keep the previous caller's value. The forms must be those used by grant(), or stored rows
    // would not match.
    grantQuery_.bind(1, utf8(applicationCode(application)));
    grantQuery_.bind(2, utf8(userName(user)));
    grantQuery_.bind(3, utf8(nameKey(procedure)));
    GrantUnion grants;
    int rc;
    // The first three columns rank a row: grantee (0 user, 1 group, 2 everyone), whether it is for
    // every procedure, and whether it is for every application. A row starting 1, 0, 1 is a grant
    // to the user's group for this very procedure in every application.
    while ((rc = grantQuery_.step()) == SQLITE_ROW)
        grants.add(static_cast<int>(grantQuery_.integer(0)), grantQuery_.integer(1) != 0,
                   grantQuery_.integer(2) != 0,
                   {grantQuery_.integer(3) != 0, grantQuery_.integer(4) != 0,
                    grantQuery_.integer(5) != 0, grantQuery_.integer(6) != 0});
    // The loop also ends on an error, perhaps after some rows; rights worked out from part of the
    // grants must not pass for the answer.
    if (rc != SQLITE_DONE) return failure(rc, "reading a grant");
    return grants.rights();
}

// The mere presence of a row is the answer; setProcedureSecurity() adds or deletes it. Names that
// do not fit answer false without a query.
Outcome<bool> Store::securityDefined(std::string_view procedure, std::string_view application) {
    if (!fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application))
        return false;
    ResetOnExit done{securityQuery_};
    securityQuery_.bind(1, utf8(applicationCode(application)));
    securityQuery_.bind(2, utf8(nameKey(procedure)));
    const int rc = securityQuery_.step();
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) return failure(rc, "reading procedure security");
    return true;
}

// Gives the setting text as setControlText() stored it. No value means that there is no row, which
// is also how setControl() records Unrestricted.
Outcome<std::optional<std::string>> Store::controlSetting(std::string_view group,
                                                          std::string_view control,
                                                          std::string_view procedure,
                                                          std::string_view application) {
    if (!fits(NameKind::Group, group) || !fits(NameKind::Control, control) ||
        !fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application))
        return std::optional<std::string>{};
    ResetOnExit done{controlQuery_};
    controlQuery_.bind(1, utf8(applicationCode(application)));
    controlQuery_.bind(2, utf8(groupCode(group)));
    controlQuery_.bind(3, utf8(nameKey(procedure)));
    controlQuery_.bind(4, utf8(nameKey(control)));
    const int rc = controlQuery_.step();
    if (rc == SQLITE_DONE) return std::optional<std::string>{};
    if (rc != SQLITE_ROW) return failure(rc, "reading control security");
    return std::optional(rt::fromUtf8(controlQuery_.text(0)));
}

// No value covers both an unknown user and a known one whose group is NULL; a caller who must tell
// them apart needs another query.
Outcome<std::optional<std::string>> Store::groupOf(std::string_view user) {
    if (!fits(NameKind::User, user)) return std::optional<std::string>{};
    ResetOnExit done{groupQuery_};
    groupQuery_.bind(1, utf8(userName(user)));
    const int rc = groupQuery_.step();
    if (rc == SQLITE_DONE) return std::optional<std::string>{};
    if (rc != SQLITE_ROW) return failure(rc, "reading a user's group");
    return textOrNull(groupQuery_, 0);
}

Outcome<std::vector<Group>> Store::groups() {
    Statement s;
    int rc = s.prepare(db_, "SELECT code, description FROM user_groups ORDER BY code");
    if (rc != SQLITE_OK) return failure(rc, "reading groups");
    std::vector<Group> groups;
    while ((rc = s.step()) == SQLITE_ROW)
        groups.push_back({rt::fromUtf8(s.text(0)), rt::fromUtf8(s.text(1))});
    if (rc != SQLITE_DONE) return failure(rc, "reading groups");
    return groups;
}

// Matches on the procedure's key but returns the names as they were written, from the display
// columns. An application or procedure without rules gives an empty list, as do names that do not
// fit.
Outcome<std::vector<ControlRule>> Store::controlRules(std::string_view procedure,
                                                      std::string_view application) {
    std::vector<ControlRule> rules;
    if (!fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application))
        return rules;
    Statement s;
    int rc = s.prepare(db_,
                       "SELECT application, group_code, procedure, control, setting"
                       " FROM control_security WHERE application = ?1 AND procedure_key = ?2"
                       " ORDER BY group_code, control_key");
    if (rc != SQLITE_OK) return failure(rc, "reading control security");
    s.bind(1, utf8(applicationCode(application)));
    s.bind(2, utf8(nameKey(procedure)));
    while ((rc = s.step()) == SQLITE_ROW)
        rules.push_back({rt::fromUtf8(s.text(0)), rt::fromUtf8(s.text(1)), rt::fromUtf8(s.text(2)),
                         rt::fromUtf8(s.text(3)), rt::fromUtf8(s.text(4))});
    if (rc != SQLITE_DONE) return failure(rc, "reading control security");
    return rules;
}

// Lists every company, also those the user cannot reach, with two flags: access of the user's own
// and access given to every user through a NULL user_name. The flags are separate because
// denyCompany() removes only one kind at a time. For an unknown user the second can still be true.
Outcome<std::vector<CompanyReach>> Store::companyReach(std::string_view user) {
    Statement s;
    int rc = s.prepare(db_,
                       "SELECT code, name,"
                       " EXISTS (SELECT 1 FROM company_access a"
                       "  WHERE a.company_code = c.code AND a.user_name = ?1),"
                       " EXISTS (SELECT 1 FROM company_access a"
                       "  WHERE a.company_code = c.code AND a.user_name IS NULL)"
                       " FROM companies c ORDER BY code");
    if (rc != SQLITE_OK) return failure(rc, "reading companies");
    s.bind(1, utf8(userName(user)));
    std::vector<CompanyReach> companies;
    while ((rc = s.step()) == SQLITE_ROW)
        companies.push_back({{rt::fromUtf8(s.text(0)), rt::fromUtf8(s.text(1))},
                             s.integer(2) != 0,
                             s.integer(3) != 0});
    if (rc != SQLITE_DONE) return failure(rc, "reading companies");
    return companies;
}

// Lists all tables in a fixed order of rows, so that two stores with the same contents give the
// same lists.
Outcome<StoreContents> Store::contents() {
    StoreContents all;
    // Reads every table at one moment of the store.
    auto read = [&](const char* sql, const std::function<void(const Statement&)>& take) {
        Statement s;
        int rc = s.prepare(db_, sql);
        if (rc != SQLITE_OK) return rc;
        while ((rc = s.step()) == SQLITE_ROW) take(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    auto text = [](const Statement& s, int column) { return rt::fromUtf8(s.text(column)); };
    // A plain BEGIN takes no lock yet; the first SELECT fixes the state that the later ones see
    // too. SQLite does not nest BEGIN, so calling contents() from inside transaction() ends in a
    // failure here.
    if (const int rc = execute(db_, "BEGIN"); rc != SQLITE_OK) return failure(rc, "reading it");
    int rc =
        read("SELECT code, description FROM user_groups ORDER BY code", [&](const Statement& s) {
            all.groups.push_back({text(s, 0), text(s, 1)});
        });
    if (rc == SQLITE_OK)
        rc = read("SELECT name, group_code FROM users ORDER BY name", [&](const Statement& s) {
            all.users.push_back({text(s, 0), textOrNull(s, 1)});
        });
    // IS NOT NULL gives 0 for NULL and 1 otherwise, so within a grantee the grants for every
    // application come first, and within an application those for every procedure.
    if (rc == SQLITE_OK)
        rc = read(
            "SELECT grantee_kind, grantee, application, procedure, may_add, may_change,"
            " may_delete, view_only FROM grants ORDER BY grantee_kind, grantee,"
            " application IS NOT NULL, application, procedure_key IS NOT NULL, procedure_key",
            [&](const Statement& s) {
                all.grants.push_back(
                    {{{kindOf(s.text(0)), text(s, 1)}, textOrNull(s, 2), textOrNull(s, 3)},
                     {s.integer(4) != 0, s.integer(5) != 0, s.integer(6) != 0, s.integer(7) != 0}});
            });
    if (rc == SQLITE_OK)
        rc = read(
            "SELECT application, name, module, underscore_name FROM procedures"
            " ORDER BY application, name_key",
            [&](const Statement& s) {
                all.procedures.push_back({text(s, 0), text(s, 1), text(s, 2), text(s, 3)});
            });
    if (rc == SQLITE_OK)
        rc = read(
            "SELECT application, procedure FROM procedure_security"
            " ORDER BY application, procedure_key",
            [&](const Statement& s) {
                all.secured.push_back({text(s, 0), text(s, 1)});
            });
    if (rc == SQLITE_OK)
        rc = read(
            "SELECT application, group_code, procedure, control, setting FROM control_security"
            " ORDER BY application, group_code, procedure_key, control_key",
            [&](const Statement& s) {
                all.controls.push_back(
                    {text(s, 0), text(s, 1), text(s, 2), text(s, 3), text(s, 4)});
            });
    if (rc == SQLITE_OK)
        rc = read("SELECT code, name FROM companies ORDER BY code", [&](const Statement& s) {
            all.companies.push_back({text(s, 0), text(s, 1)});
        });
    // Access for every user, where user_name is NULL, sorts before that of single users.
    if (rc == SQLITE_OK)
        rc = read(
            "SELECT user_name, company_code FROM company_access"
            " ORDER BY user_name IS NOT NULL, user_name, company_code",
            [&](const Statement& s) {
                all.access.push_back({textOrNull(s, 0), text(s, 1)});
            });
    // Also reached after a failed read: left open, the transaction would hold its old view of the
    // store and make the next BEGIN fail.
    execute(db_, "COMMIT");
    if (rc != SQLITE_OK) return failure(rc, "reading it");
    return all;
}

// One step carries out a whole INSERT, UPDATE or DELETE. The reset on leaving lets a member
// statement such as recordStatement_ be bound and run again.
Outcome<Done> Store::run(Statement& statement, std::string_view doing) {
    ResetOnExit done{statement};
    const int rc = statement.step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return failure(rc, doing);
    return Done{};
}

// The one place where most changes meet the read-only test, made before SQLite is asked so that
// the reason is plain. `doing` ends up in the message if preparing fails.
Outcome<Done> Store::prepareChange(Statement& statement, std::string_view sql,
                                   std::string_view doing) {
    if (readOnly_)
        return failureOf(FailureKind::ReadOnly, path_, "can only be read; changes are refused");
    if (const int rc = statement.prepare(db_, sql); rc != SQLITE_OK) return failure(rc, doing);
    return Done{};
}

// For changes that must hit a row. sqlite3_changes() counts the rows of the latest INSERT, UPDATE
// or DELETE on the connection, without those removed by a cascade, so it is read straight after
// the run, and `statement` must be one of those three.
Outcome<Done> Store::runChangingOne(Statement& statement, std::string_view doing,
                                    std::string refusedWhy) {
    auto done = run(statement, doing);
    if (done.ok() && sqlite3_changes(db_) == 0) return refused(std::move(refusedWhy));
    return done;
}

// `sql` takes its value as ?1, and whether a row comes back is the answer. `value` must already be
// in stored form, such as userName() gives, since no form is applied here.
Outcome<bool> Store::exists(std::string_view sql, std::string_view value, std::string_view doing) {
    Statement s;
    int rc = s.prepare(db_, sql);
    if (rc != SQLITE_OK) return failure(rc, doing);
    s.bind(1, utf8(value));
    rc = s.step();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return failure(rc, doing);
}

// Turns a missing row into a refusal that names it, where a foreign key would only report that
// some constraint failed. Called inside transaction(), the answer still holds when the change is
// made.
Outcome<Done> Store::needRow(std::string_view sql, const std::string& key, std::string_view what,
                             std::string_view doing) {
    const auto found = exists(sql, key, doing);
    if (!found.ok()) return found.failure();
    if (!found.value())
        return refused("koblib: there is no " + std::string(what) + " " + quoted(key));
    return Done{};
}

Outcome<Done> Store::needGroup(std::string_view code) {
    return needRow("SELECT 1 FROM user_groups WHERE code = ?1", groupCode(code), "group",
                   "reading groups");
}

Outcome<Done> Store::needUser(std::string_view name) {
    return needRow("SELECT 1 FROM users WHERE name = ?1", userName(name), "user", "reading users");
}

Outcome<Done> Store::needCompany(std::string_view code) {
    return needRow("SELECT 1 FROM companies WHERE code = ?1", plainName(code), "company",
                   "reading companies");
}

// Stops at the first name that refusal() has a reason against, so the order of the list decides
// which reason the caller sees. It needs no database and so runs before any lock is taken.
Outcome<Done> Store::checkNames(
    std::initializer_list<std::pair<NameKind, std::string_view>> names) const {
    for (const auto& [kind, text] : names)
        if (auto why = refusal(kind, text)) return refused(std::move(*why));
    return Done{};
}

// Runs `changes` so that all of it is saved or none. The function must return a failure it meets,
// because its result alone decides between COMMIT and ROLLBACK.
Outcome<Done> Store::transaction(const std::function<Outcome<Done>()>& changes) {
    // A nested call neither commits nor rolls back; its changes stand or fall with the outermost
    // call, which therefore has to pass on a failure from inside.
    if (transactionDepth_ > 0) return changes();
    if (readOnly_)
        return failureOf(FailureKind::ReadOnly, path_, "can only be read; changes are refused");
    // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so
    // nothing read inside can be changed by another writer before the commit.
    if (const int rc = execute(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK)
        return failure(rc, "starting a change");
    // Counted only once BEGIN has succeeded, so that a failed start does not make later calls
    // believe that a transaction is open.
    ++transactionDepth_;
    auto result = changes();
    --transactionDepth_;
    // A COMMIT can fail, for instance as busy, and leave the transaction open. The result then
    // becomes a failure, which leads to the ROLLBACK below.
    if (result.ok())
        if (const int rc = execute(db_, "COMMIT"); rc != SQLITE_OK) result = failure(rc, "saving");
    // Comes after failure() has taken its message, which this call would replace. When SQLite has
    // already rolled back by itself, the ROLLBACK only returns an error, which is ignored.
    if (!result.ok()) execute(db_, "ROLLBACK");
    return result;
}

// One text for each of the four lookup queries, in the order listed, so that a test can see which
// index each one uses.
std::vector<std::string> Store::queryPlansForTesting() {
    std::vector<std::string> plans;
    for (const Statement* query : {&grantQuery_, &securityQuery_, &controlQuery_, &groupQuery_}) {
        Statement explain;
        std::string plan;
        // Column 3 of EXPLAIN QUERY PLAN is the readable detail of a step. A query that cannot be
        // explained leaves an empty plan and keeps its place in the list.
        if (explain.prepare(db_, "EXPLAIN QUERY PLAN " + query->sql()) == SQLITE_OK)
            while (explain.step() == SQLITE_ROW) plan += explain.text(3) + "\n";
        plans.push_back(plan);
    }
    return plans;
}

// Recording a procedure again succeeds and changes nothing: ON CONFLICT DO NOTHING keeps the first
// row, including its module and underscore name.
Outcome<Done> Store::recordProcedure(std::string_view procedure, std::string_view module,
                                     std::string_view application,
                                     std::string_view underscoreName) {
    if (auto checked = checkNames({{NameKind::Procedure, procedure},
                                   {NameKind::Module, module},
                                   {NameKind::Application, application},
                                   {NameKind::UnderscoreName, underscoreName}});
        !checked.ok())
        return checked;
    // Tested here because recordStatement_ was prepared by open() and does not pass through
    // prepareChange(). Preparing an INSERT works on a read-only connection; running it does not.
    if (readOnly_)
        return failureOf(FailureKind::ReadOnly, path_, "can only be read; changes are refused");
    // ?2 is the key used for matching and ?3 the name as it is shown. All five are bound on each
    // call, since the statement is shared between calls.
    recordStatement_.bind(1, utf8(applicationCode(application)));
    recordStatement_.bind(2, utf8(nameKey(procedure)));
    recordStatement_.bind(3, utf8(plainName(procedure)));
    recordStatement_.bind(4, utf8(plainName(module)));
    recordStatement_.bind(5, utf8(plainName(underscoreName)));
    return run(recordStatement_, "recording a procedure");
}

// Adding a code that exists changes its description and succeeds. It needs no transaction(): a
// single statement is saved whole or not at all.
Outcome<Done> Store::addGroup(std::string_view code, std::string_view description) {
    if (auto checked = checkNames({{NameKind::Group, code}, {NameKind::Description, description}});
        !checked.ok())
        return checked;
    Statement s;
    // An upsert, not a replace: replacing would delete the group's members' link.
    if (auto ready =
            prepareChange(s,
                          "INSERT INTO user_groups (code, description) VALUES (?1, ?2)"
                          " ON CONFLICT (code) DO UPDATE SET description = excluded.description",
                          "adding a group");
        !ready.ok())
        return ready;
    s.bind(1, utf8(groupCode(code)));
    s.bind(2, utf8(plainName(description)));
    return run(s, "adding a group");
}

// Refuses while users belong to the group. All steps share one transaction, so the write lock
// keeps another program from adding a member between the count and the delete.
Outcome<Done> Store::removeGroup(std::string_view code) {
    if (auto checked = checkNames({{NameKind::Group, code}}); !checked.ok()) return checked;
    return transaction([&]() -> Outcome<Done> {
        if (auto found = needGroup(code); !found.ok()) return found;
        Statement members;
        int rc = members.prepare(db_, "SELECT count(*) FROM users WHERE group_code = ?1");
        if (rc != SQLITE_OK) return failure(rc, "removing a group");
        members.bind(1, utf8(groupCode(code)));
        // count(*) gives a row even for an empty group, so anything else is an error.
        if ((rc = members.step()) != SQLITE_ROW) return failure(rc, "removing a group");
        if (const auto count = members.integer(0); count > 0)
            return refused("koblib: the group " + quoted(groupCode(code)) + " still has " +
                           std::to_string(count) + (count == 1 ? " user" : " users") +
                           "; put them in another group first");
        // Grants name their grantee by kind and text and are deleted here by hand; left behind,
        // they would apply to a later group with the same code.
        Statement grants;
        if (auto ready = prepareChange(
                grants, "DELETE FROM grants WHERE grantee_kind = 'group' AND grantee = ?1",
                "removing a group");
            !ready.ok())
            return ready;
        grants.bind(1, utf8(groupCode(code)));
        if (auto done = run(grants, "removing a group"); !done.ok()) return done;
        // Its control settings go with it (ON DELETE CASCADE).
        Statement group;
        if (auto ready =
                prepareChange(group, "DELETE FROM user_groups WHERE code = ?1", "removing a group");
            !ready.ok())
            return ready;
        group.bind(1, utf8(groupCode(code)));
        return run(group, "removing a group");
    });
}

// Unlike addGroup() and addCompany(), this refuses a name that exists, so that an add cannot move
// a known user to another group; setUserGroup() is for that.
Outcome<Done> Store::addUser(std::string_view name, const std::optional<std::string>& group) {
    if (auto checked = checkNames({{NameKind::User, name}}); !checked.ok()) return checked;
    if (group)
        if (auto checked = checkNames({{NameKind::Group, *group}}); !checked.ok()) return checked;
    // Looking up the name and inserting it happen under one write lock, so two programs adding the
    // same user cannot both find it free.
    return transaction([&]() -> Outcome<Done> {
        const auto found =
            exists("SELECT 1 FROM users WHERE name = ?1", userName(name), "adding a user");
        if (!found.ok()) return found.failure();
        if (found.value())
            return refused("koblib: the user " + quoted(userName(name)) + " already exists");
        if (group)
            if (auto known = needGroup(*group); !known.ok()) return known;
        Statement s;
        if (auto ready = prepareChange(s, "INSERT INTO users (name, group_code) VALUES (?1, ?2)",
                                       "adding a user");
            !ready.ok())
            return ready;
        s.bind(1, utf8(userName(name)));
        // Without a group NULL is stored and not an empty text, which groupOf() would report as a
        // group with an empty code.
        s.bindOrNull(2, utf8OrNull(group ? std::optional(groupCode(*group)) : std::nullopt));
        return run(s, "adding a user");
    });
}

// Takes the user's own grants and company access along, so that a later user of the same name
// starts without them. What is given to groups or to everyone stays.
Outcome<Done> Store::removeUser(std::string_view name) {
    if (auto checked = checkNames({{NameKind::User, name}}); !checked.ok()) return checked;
    return transaction([&]() -> Outcome<Done> {
        if (auto found = needUser(name); !found.ok()) return found;
        // The users row goes last, after the rows that name it. A user without grants or access is
        // no error: run(), unlike runChangingOne(), accepts a delete that finds nothing.
        for (const char* sql : {"DELETE FROM grants WHERE grantee_kind = 'user' AND grantee = ?1",
                                "DELETE FROM company_access WHERE user_name = ?1",
                                "DELETE FROM users WHERE name = ?1"}) {
            Statement s;
            if (auto ready = prepareChange(s, sql, "removing a user"); !ready.ok()) return ready;
            s.bind(1, utf8(userName(name)));
            if (auto done = run(s, "removing a user"); !done.ok()) return done;
        }
        return Done{};
    });
}

// No group clears the link, and the user stays. Both names are looked up first, since an UPDATE
// that matches no row would otherwise pass for success.
Outcome<Done> Store::setUserGroup(std::string_view name, const std::optional<std::string>& group) {
    if (auto checked = checkNames({{NameKind::User, name}}); !checked.ok()) return checked;
    if (group)
        if (auto checked = checkNames({{NameKind::Group, *group}}); !checked.ok()) return checked;
    return transaction([&]() -> Outcome<Done> {
        if (auto found = needUser(name); !found.ok()) return found;
        if (group)
            if (auto known = needGroup(*group); !known.ok()) return known;
        Statement s;
        if (auto ready = prepareChange(s, "UPDATE users SET group_code = ?2 WHERE name = ?1",
                                       "putting a user in a group");
            !ready.ok())
            return ready;
        s.bind(1, utf8(userName(name)));
        s.bindOrNull(2, utf8OrNull(group ? std::optional(groupCode(*group)) : std::nullopt));
        return run(s, "putting a user in a group");
    });
}

namespace {

// Binds a scope to ?1 (kind), ?2 (grantee), ?3 (application) and ?4
// (procedure key).
void bindScope(Statement& s, const GrantScope& scope) {
    // Shared by grant() and revoke(), so that a grant is found again under the values it was
    // stored with. The kind is plain ASCII and needs no conversion.
    s.bind(1, kindText(scope.grantee.kind));
    s.bind(2, utf8(granteeName(scope.grantee)));
    // An application or procedure without a value is bound as NULL, the mark for "every" that
    // grantQuery_ tests with IS NULL.
    s.bindOrNull(3,
                 utf8OrNull(scope.application ? std::optional(applicationCode(*scope.application))
                                              : std::nullopt));
    s.bindOrNull(
        4, utf8OrNull(scope.procedure ? std::optional(nameKey(*scope.procedure)) : std::nullopt));
}

}  // namespace

// Sets the rights for exactly this scope: granting again replaces the earlier rights and does not
// add to them. Grants of wider or narrower scope stay and are weighed by grantFor().
Outcome<Done> Store::grant(const GrantScope& scope, Rights rights) {
    const auto& grantee = scope.grantee;
    // Everyone has no name to check; a name given with it is ignored, since granteeName() stores
    // the empty text.
    if (grantee.kind != GranteeKind::Everyone)
        if (auto checked =
                checkNames({{grantee.kind == GranteeKind::User ? NameKind::User : NameKind::Group,
                             grantee.name}});
            !checked.ok())
            return checked;
    if (scope.application)
        if (auto checked = checkNames({{NameKind::Application, *scope.application}}); !checked.ok())
            return checked;
    if (scope.procedure)
        if (auto checked = checkNames({{NameKind::Procedure, *scope.procedure}}); !checked.ok())
            return checked;
    // The user or group must exist when the grant is written. Having the lookup in the same
    // transaction keeps another program from removing it in between.
    return transaction([&]() -> Outcome<Done> {
        if (grantee.kind == GranteeKind::User)
            if (auto found = needUser(grantee.name); !found.ok()) return found;
        if (grantee.kind == GranteeKind::Group)
            if (auto found = needGroup(grantee.name); !found.ok()) return found;
        Statement s;
        // Nothing refers to a grant, so replacing the one of the same scope is safe.
        if (auto ready = prepareChange(
                s,
                "INSERT OR REPLACE INTO grants (grantee_kind, grantee, application, procedure_key,"
                " procedure, may_add, may_change, may_delete, view_only)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                "adding a grant");
            !ready.ok())
            return ready;
        bindScope(s, scope);
        // ?4 holds the key for matching and ?5 the name for showing, which contents() returns.
        // Both are NULL together when the grant is for every procedure.
        s.bindOrNull(5, utf8OrNull(scope.procedure ? std::optional(plainName(*scope.procedure))
                                                   : std::nullopt));
        // Flags are stored as 0 or 1, and the readers take any other number than 0 as set.
        s.bind(6, std::int64_t{rights.add});
        s.bind(7, std::int64_t{rights.change});
        s.bind(8, std::int64_t{rights.remove});
        s.bind(9, std::int64_t{rights.viewOnly});
        return run(s, "adding a grant");
    });
}

// Removes only the grant of exactly this scope: revoking one for a single procedure leaves a grant
// for every procedure in force. The SQL compares with IS because NULL = NULL is not true, so "="
// would never find a grant for every application.
Outcome<Done> Store::revoke(const GrantScope& scope) {
    Statement s;
    if (auto ready = prepareChange(s,
                                   "DELETE FROM grants WHERE grantee_kind = ?1 AND grantee = ?2"
                                   " AND application IS ?3 AND procedure_key IS ?4",
                                   "removing a grant");
        !ready.ok())
        return ready;
    bindScope(s, scope);
    return runChangingOne(s, "removing a grant", "koblib: there is no grant to " + describe(scope));
}

// Either way asking twice is fine: the insert skips a row that exists, and the delete accepts that
// there is none. The names need not belong to a recorded procedure as far as this method checks.
Outcome<Done> Store::setProcedureSecurity(std::string_view procedure, std::string_view application,
                                          bool defined) {
    if (auto checked =
            checkNames({{NameKind::Procedure, procedure}, {NameKind::Application, application}});
        !checked.ok())
        return checked;
    Statement s;
    if (auto ready = prepareChange(
            s,
            defined ? "INSERT INTO procedure_security (application, procedure_key, procedure)"
                      " VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING"
                    : "DELETE FROM procedure_security WHERE application = ?1"
                      " AND procedure_key = ?2",
            "setting procedure security");
        !ready.ok())
        return ready;
    s.bind(1, utf8(applicationCode(application)));
    s.bind(2, utf8(nameKey(procedure)));
    // Only the INSERT has a ?3; the DELETE needs just the two key values.
    if (defined) s.bind(3, utf8(plainName(procedure)));
    return run(s, "setting procedure security");
}

// Unrestricted is stored as the absence of a row, so controlSetting() then gives no value. Every
// other setting is written as text by setControlText().
Outcome<Done> Store::setControl(std::string_view group, std::string_view control,
                                std::string_view procedure, std::string_view application,
                                ControlSetting setting) {
    if (setting != ControlSetting::Unrestricted)
        return setControlText(group, control, procedure, application, settingText(setting));
    if (auto checked = checkNames({{NameKind::Group, group},
                                   {NameKind::Control, control},
                                   {NameKind::Procedure, procedure},
                                   {NameKind::Application, application}});
        !checked.ok())
        return checked;
    // The group must exist, but a rule that does not is no error: the control is unrestricted
    // already.
    return transaction([&]() -> Outcome<Done> {
        if (auto found = needGroup(group); !found.ok()) return found;
        Statement s;
        if (auto ready = prepareChange(
                s,
                "DELETE FROM control_security WHERE application = ?1 AND group_code = ?2"
                " AND procedure_key = ?3 AND control_key = ?4",
                "setting control security");
            !ready.ok())
            return ready;
        s.bind(1, utf8(applicationCode(application)));
        s.bind(2, utf8(groupCode(group)));
        s.bind(3, utf8(nameKey(procedure)));
        s.bind(4, utf8(nameKey(control)));
        return run(s, "setting control security");
    });
}

// Stores the text as given, without comparing it with the settings that settingText() knows; only
// its length is checked. An earlier setting of the same control is replaced.
Outcome<Done> Store::setControlText(std::string_view group, std::string_view control,
                                    std::string_view procedure, std::string_view application,
                                    std::string_view setting) {
    if (auto checked = checkNames({{NameKind::Group, group},
                                   {NameKind::Control, control},
                                   {NameKind::Procedure, procedure},
                                   {NameKind::Application, application}});
        !checked.ok())
        return checked;
    // Counts bytes, which in CP1252 are characters. It must be done before the conversion to
    // UTF-8, where a letter such as \xF1 takes two bytes.
    if (setting.size() != 2)
        return refused("koblib: a control setting is two characters, not " + quoted(setting));
    return transaction([&]() -> Outcome<Done> {
        if (auto found = needGroup(group); !found.ok()) return found;
        Statement s;
        if (auto ready = prepareChange(
                s,
                "INSERT OR REPLACE INTO control_security (application, group_code, procedure_key,"
                " procedure, control_key, control, setting) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                "setting control security");
            !ready.ok())
            return ready;
        // Procedure and control are each stored twice, as the key that controlSetting() matches
        // and as the name that controlRules() and contents() show.
        s.bind(1, utf8(applicationCode(application)));
        s.bind(2, utf8(groupCode(group)));
        s.bind(3, utf8(nameKey(procedure)));
        s.bind(4, utf8(plainName(procedure)));
        s.bind(5, utf8(nameKey(control)));
        s.bind(6, utf8(plainName(control)));
        s.bind(7, utf8(setting));
        return run(s, "setting control security");
    });
}

// An existing code gets the new name and counts as success. As a single statement it needs no
// transaction() of its own, and inside one, as in seedDemoDefaults(), it is part of it.
Outcome<Done> Store::addCompany(std::string_view code, std::string_view name) {
    if (auto checked = checkNames({{NameKind::CompanyCode, code}, {NameKind::Description, name}});
        !checked.ok())
        return checked;
    Statement s;
    // An upsert, not a replace: replacing would drop the company's access.
    if (auto ready = prepareChange(s,
                                   "INSERT INTO companies (code, name) VALUES (?1, ?2)"
                                   " ON CONFLICT (code) DO UPDATE SET name = excluded.name",
                                   "adding a company");
        !ready.ok())
        return ready;
    s.bind(1, utf8(plainName(code)));
    s.bind(2, utf8(plainName(name)));
    return run(s, "adding a company");
}

// The code is not checked by kind: one that could not have been added matches no row and is
// refused as unknown.
Outcome<Done> Store::removeCompany(std::string_view code) {
    Statement s;
    // Its access goes with it (ON DELETE CASCADE).
    if (auto ready =
            prepareChange(s, "DELETE FROM companies WHERE code = ?1", "removing a company");
        !ready.ok())
        return ready;
    s.bind(1, utf8(plainName(code)));
    return runChangingOne(s, "removing a company",
                          "koblib: there is no company " + quoted(plainName(code)));
}

// No user means every user, stored as a NULL user_name. The company, and the user if one is named,
// must exist.
Outcome<Done> Store::allowCompany(const std::optional<std::string>& user, std::string_view code) {
    if (user)
        if (auto checked = checkNames({{NameKind::User, *user}}); !checked.ok()) return checked;
    return transaction([&]() -> Outcome<Done> {
        if (auto found = needCompany(code); !found.ok()) return found;
        if (user)
            if (auto found = needUser(*user); !found.ok()) return found;
        Statement s;
        // OR IGNORE passes over a row that breaks a uniqueness rule, so giving a user the same
        // access again succeeds. It does not pass over a broken foreign key, and the lookups above
        // give the clearer reason for that.
        if (auto ready = prepareChange(
                s, "INSERT OR IGNORE INTO company_access (user_name, company_code) VALUES (?1, ?2)",
                "allowing a company");
            !ready.ok())
            return ready;
        s.bindOrNull(1, utf8OrNull(user ? std::optional(userName(*user)) : std::nullopt));
        s.bind(2, utf8(plainName(code)));
        return run(s, "allowing a company");
    });
}

// Takes back one row only. A user denied here still reaches the company when every user may, and
// denying every user leaves access given to single users; companyReach() shows both. IS lets the
// NULL of "every user" match.
Outcome<Done> Store::denyCompany(const std::optional<std::string>& user, std::string_view code) {
    Statement s;
    if (auto ready = prepareChange(
            s, "DELETE FROM company_access WHERE user_name IS ?1 AND company_code = ?2",
            "denying a company");
        !ready.ok())
        return ready;
    s.bindOrNull(1, utf8OrNull(user ? std::optional(userName(*user)) : std::nullopt));
    s.bind(2, utf8(plainName(code)));
    // Nothing deleted is reported as a refusal, so a caller learns that the user's reach, if any,
    // comes from the access for everyone.
    return runChangingOne(
        s, "denying a company",
        "koblib: " + (user ? "the user " + quoted(userName(*user)) : "every user") +
            " had no access of its own to the company " + quoted(plainName(code)));
}

// Empties the tables in one transaction, so a failure halfway leaves the store as it was. The
// tables, schema version and application id stay, and the file still opens as a store.
Outcome<Done> Store::removeEverything() {
    return transaction([&]() -> Outcome<Done> {
        // Rows that refer to others go first.
        for (const char* sql :
             {"DELETE FROM company_access", "DELETE FROM companies", "DELETE FROM control_security",
              "DELETE FROM procedure_security", "DELETE FROM procedures", "DELETE FROM grants",
              "DELETE FROM users", "DELETE FROM user_groups"}) {
            // A fresh statement for each table; an empty table is no error, since run() does not
            // look at the number of rows.
            Statement s;
            if (auto ready = prepareChange(s, sql, "emptying it"); !ready.ok()) return ready;
            if (auto done = run(s, "emptying it"); !done.ok()) return done;
        }
        return Done{};
    });
}

}  // namespace koblib
