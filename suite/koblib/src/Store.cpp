#include "Store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "Names.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

// Migration n (1-based) brings a store from version n-1 to n. Applied ones
// never change: a new need is a new migration.
constexpr std::array<const char*, Store::kSchemaVersion> kMigrations = {
    R"sql(
    CREATE TABLE procedures (
        application     TEXT NOT NULL,
        name_key        TEXT NOT NULL,
        name            TEXT NOT NULL,
        module          TEXT NOT NULL,
        underscore_name TEXT NOT NULL,
        PRIMARY KEY (application, name_key)
    ) WITHOUT ROWID;

    -- A NULL application, user or procedure means every one.
    CREATE TABLE grants (
        application   TEXT,
        user_name     TEXT,
        procedure_key TEXT,
        may_add       INTEGER NOT NULL CHECK (may_add IN (0, 1)),
        may_change    INTEGER NOT NULL CHECK (may_change IN (0, 1)),
        may_delete    INTEGER NOT NULL CHECK (may_delete IN (0, 1)),
        view_only     INTEGER NOT NULL CHECK (view_only IN (0, 1))
    );
    -- One grant per scope, a NULL counting as a value of its own.
    CREATE UNIQUE INDEX grants_scope ON grants (
        application IS NULL, ifnull(application, ''),
        user_name IS NULL, ifnull(user_name, ''),
        procedure_key IS NULL, ifnull(procedure_key, ''));

    CREATE TABLE procedure_security (
        application   TEXT NOT NULL,
        procedure_key TEXT NOT NULL,
        PRIMARY KEY (application, procedure_key)
    ) WITHOUT ROWID;

    CREATE TABLE user_groups (
        code        TEXT PRIMARY KEY,
        description TEXT NOT NULL
    ) WITHOUT ROWID;

    CREATE TABLE group_members (
        user_name  TEXT PRIMARY KEY,
        group_code TEXT NOT NULL REFERENCES user_groups (code) ON DELETE CASCADE
    ) WITHOUT ROWID;

    CREATE TABLE control_security (
        application   TEXT NOT NULL,
        group_code    TEXT NOT NULL,
        procedure_key TEXT NOT NULL,
        control_key   TEXT NOT NULL,
        setting       TEXT NOT NULL CHECK (length(setting) = 2),
        PRIMARY KEY (application, group_code, procedure_key, control_key)
    ) WITHOUT ROWID;

    CREATE TABLE companies (
        code TEXT PRIMARY KEY,
        name TEXT NOT NULL
    ) WITHOUT ROWID;

    -- A NULL user means every user.
    CREATE TABLE company_access (
        user_name    TEXT,
        company_code TEXT NOT NULL REFERENCES companies (code) ON DELETE CASCADE
    );
    CREATE UNIQUE INDEX company_access_scope ON company_access (
        user_name IS NULL, ifnull(user_name, ''), company_code);
    )sql",
};

std::string utf8(std::string_view cp1252) {
    return rt::toUtf8(cp1252);
}

std::optional<std::string> utf8OrNull(const std::optional<std::string>& cp1252) {
    return cp1252 ? std::optional(utf8(*cp1252)) : std::nullopt;
}

Failure failureOf(FailureKind kind, const std::string& path, std::string_view what) {
    std::string reason = "koblib: store " + path + " " + std::string(what);
    // SQLite's reports can run over several lines; a reason is one.
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    return {kind, std::move(reason)};
}

// Runs our own fixed SQL (never outside text) on a bare connection.
int execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Applies the migrations after `from` in one transaction.
int migrate(sqlite3* db, int from) {
    int rc = execute(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    if (from == 0)
        rc = execute(db, "PRAGMA application_id = " + std::to_string(Store::kApplicationId));
    for (int n = from + 1; rc == SQLITE_OK && n <= Store::kSchemaVersion; ++n) {
        rc = execute(db, kMigrations[static_cast<std::size_t>(n - 1)]);
        if (rc == SQLITE_OK) rc = execute(db, "PRAGMA user_version = " + std::to_string(n));
    }
    if (rc == SQLITE_OK) rc = execute(db, "COMMIT");
    if (rc != SQLITE_OK) execute(db, "ROLLBACK");
    return rc;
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
Outcome<Done> seedDemoDefaults(Store& store) {
    auto result = store.grant({}, {true, true, true, false});
    if (result.ok()) result = store.addGroup("0001", "Todos los usuarios");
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
}

// Ends a run of a statement whatever way the function leaves.
struct ResetOnExit {
    Statement& statement;
    ~ResetOnExit() { statement.reset(); }
};

}  // namespace

Store::Store(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

// close_v2 waits for the member statements, finalised after this body.
Store::~Store() {
    sqlite3_close_v2(db_);
}

Failure Store::failure(int code, std::string_view doing) const {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    switch (code & 0xff) {
        case SQLITE_NOTADB:
            return failureOf(FailureKind::NotADatabase, path_, "is not a database");
        case SQLITE_CORRUPT:
            return failureOf(FailureKind::Corrupt, path_, "is damaged (" + message + ")");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return failureOf(FailureKind::Busy, path_, "is locked by another program");
        case SQLITE_READONLY:
            return failureOf(FailureKind::ReadOnly, path_, "cannot be written (" + message + ")");
        default:
            return failureOf(FailureKind::Other, path_,
                             "failed while " + std::string(doing) + ": " + message);
    }
}

Outcome<std::unique_ptr<Store>> Store::open(const std::string& path, Opening opening,
                                            int busyTimeoutMs) {
    if (path.empty()) return Failure{FailureKind::NoLocation, "koblib: no store is named"};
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
    // No SQLITE_OPEN_CREATE: opening never makes a file.
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    std::unique_ptr<Store> store(new Store(path, db));
    if (rc != SQLITE_OK) return store->failure(rc, "opening it");
    harden(db, busyTimeoutMs);
    if (auto checked = store->check(); !checked.ok()) return checked.failure();
    if (auto prepared = store->prepareQueries(); !prepared.ok()) return prepared.failure();

    // What was checked must be the file that was found.
    struct stat after {};
    if (::stat(path.c_str(), &after) != 0 || !sameFile(before, after))
        return failureOf(FailureKind::Replaced, path, "was replaced while it was being opened");
    store->device_ = after.st_dev;
    store->inode_ = after.st_ino;
    return store;
}

Outcome<Done> Store::create(const std::string& path, Contents contents) {
    if (path.empty()) return Failure{FailureKind::NoLocation, "koblib: no store is named"};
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
        Store store(path, db);
        if (rc != SQLITE_OK) {
            result = store.failure(rc, "creating it");
        } else {
            harden(db, 0);
            if (const int m = migrate(db, 0); m != SQLITE_OK)
                result = store.failure(m, "creating its tables");
            else if (contents == Contents::DemoDefaults)
                result = seedDemoDefaults(store);
        }
    }
    if (result.ok() && ::link(temporary.c_str(), path.c_str()) != 0)
        result = failureOf(FailureKind::Other, path,
                           errno == EEXIST
                               ? "already exists"
                               : "cannot be put in place: " + std::string(std::strerror(errno)));
    ::unlink(temporary.c_str());
    return result;
}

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

    if (version.value() < kSchemaVersion)
        if (const int m = migrate(db_, static_cast<int>(version.value())); m != SQLITE_OK)
            return failure(m, "bringing its schema up to date");
    return Done{};
}

Outcome<Done> Store::prepareQueries() {
    const std::pair<Statement*, const char*> queries[] = {
        {&grantQuery_,
         "SELECT may_add, may_change, may_delete, view_only FROM grants"
         " WHERE (application = ?1 OR application IS NULL)"
         " AND (user_name = ?2 OR user_name IS NULL)"
         " AND (procedure_key = ?3 OR procedure_key IS NULL)"
         " ORDER BY procedure_key IS NULL, user_name IS NULL, application IS NULL LIMIT 1"},
        {&securityQuery_,
         "SELECT 1 FROM procedure_security WHERE application = ?1 AND procedure_key = ?2"},
        {&controlQuery_,
         "SELECT setting FROM control_security WHERE application = ?1 AND group_code = ?2"
         " AND procedure_key = ?3 AND control_key = ?4"},
        {&groupQuery_, "SELECT group_code FROM group_members WHERE user_name = ?1"},
        {&companiesQuery_,
         "SELECT code, name FROM companies c WHERE EXISTS (SELECT 1 FROM company_access a"
         " WHERE a.company_code = c.code AND (a.user_name = ?1 OR a.user_name IS NULL))"
         " ORDER BY code"},
        {&recordStatement_,
         "INSERT INTO procedures (application, name_key, name, module, underscore_name)"
         " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO NOTHING"},
    };
    for (const auto& [statement, sql] : queries)
        if (const int rc = statement->prepare(db_, sql); rc != SQLITE_OK)
            return (rc & 0xff) == SQLITE_ERROR
                       ? failureOf(FailureKind::NotAStore, path_,
                                   "does not have the tables expected (" +
                                       std::string(sqlite3_errmsg(db_)) + ")")
                       : failure(rc, "preparing its queries");
    return Done{};
}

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

Outcome<std::optional<Rights>> Store::grantFor(std::string_view procedure,
                                               std::string_view application,
                                               std::string_view user) {
    ResetOnExit done{grantQuery_};
    grantQuery_.bind(1, utf8(applicationCode(application)));
    grantQuery_.bind(2, utf8(userName(user)));
    grantQuery_.bind(3, utf8(nameKey(procedure)));
    const int rc = grantQuery_.step();
    if (rc == SQLITE_DONE) return std::optional<Rights>{};
    if (rc != SQLITE_ROW) return failure(rc, "reading a grant");
    return std::optional(Rights{grantQuery_.integer(0) != 0, grantQuery_.integer(1) != 0,
                                grantQuery_.integer(2) != 0, grantQuery_.integer(3) != 0});
}

Outcome<bool> Store::securityDefined(std::string_view procedure, std::string_view application) {
    ResetOnExit done{securityQuery_};
    securityQuery_.bind(1, utf8(applicationCode(application)));
    securityQuery_.bind(2, utf8(nameKey(procedure)));
    const int rc = securityQuery_.step();
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) return failure(rc, "reading procedure security");
    return true;
}

Outcome<std::optional<std::string>> Store::controlSetting(std::string_view group,
                                                          std::string_view control,
                                                          std::string_view procedure,
                                                          std::string_view application) {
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

Outcome<std::optional<std::string>> Store::groupOf(std::string_view user) {
    ResetOnExit done{groupQuery_};
    groupQuery_.bind(1, utf8(userName(user)));
    const int rc = groupQuery_.step();
    if (rc == SQLITE_DONE) return std::optional<std::string>{};
    if (rc != SQLITE_ROW) return failure(rc, "reading a user's group");
    return std::optional(rt::fromUtf8(groupQuery_.text(0)));
}

Outcome<std::vector<Company>> Store::companiesOf(std::string_view user) {
    ResetOnExit done{companiesQuery_};
    companiesQuery_.bind(1, utf8(userName(user)));
    std::vector<Company> companies;
    int rc;
    while ((rc = companiesQuery_.step()) == SQLITE_ROW)
        companies.push_back(
            {rt::fromUtf8(companiesQuery_.text(0)), rt::fromUtf8(companiesQuery_.text(1))});
    if (rc != SQLITE_DONE) return failure(rc, "reading companies");
    return companies;
}

Outcome<std::vector<KnownProcedure>> Store::knownProcedures() {
    Statement s;
    int rc = s.prepare(db_,
                       "SELECT application, name, module, underscore_name FROM procedures"
                       " ORDER BY application, name_key");
    if (rc != SQLITE_OK) return failure(rc, "reading procedures");
    std::vector<KnownProcedure> known;
    while ((rc = s.step()) == SQLITE_ROW)
        known.push_back({rt::fromUtf8(s.text(0)), rt::fromUtf8(s.text(1)), rt::fromUtf8(s.text(2)),
                         rt::fromUtf8(s.text(3))});
    if (rc != SQLITE_DONE) return failure(rc, "reading procedures");
    return known;
}

Outcome<Done> Store::run(Statement& statement, std::string_view doing) {
    ResetOnExit done{statement};
    const int rc = statement.step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return failure(rc, doing);
    return Done{};
}

Outcome<Done> Store::recordProcedure(std::string_view procedure, std::string_view module,
                                     std::string_view application,
                                     std::string_view underscoreName) {
    recordStatement_.bind(1, utf8(applicationCode(application)));
    recordStatement_.bind(2, utf8(nameKey(procedure)));
    recordStatement_.bind(3, utf8(plainName(procedure)));
    recordStatement_.bind(4, utf8(plainName(module)));
    recordStatement_.bind(5, utf8(plainName(underscoreName)));
    return run(recordStatement_, "recording a procedure");
}

Outcome<Done> Store::grant(const GrantScope& scope, Rights rights) {
    Statement s;
    const int rc = s.prepare(db_,
                             "INSERT OR REPLACE INTO grants (application, user_name, procedure_key,"
                             " may_add, may_change, may_delete, view_only)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (rc != SQLITE_OK) return failure(rc, "adding a grant");
    auto application = scope.application;
    if (application) application = applicationCode(*application);
    auto user = scope.user;
    if (user) user = userName(*user);
    auto procedure = scope.procedure;
    if (procedure) procedure = nameKey(*procedure);
    s.bindOrNull(1, utf8OrNull(application));
    s.bindOrNull(2, utf8OrNull(user));
    s.bindOrNull(3, utf8OrNull(procedure));
    s.bind(4, std::int64_t{rights.add});
    s.bind(5, std::int64_t{rights.change});
    s.bind(6, std::int64_t{rights.remove});
    s.bind(7, std::int64_t{rights.viewOnly});
    return run(s, "adding a grant");
}

Outcome<Done> Store::defineSecurity(std::string_view procedure, std::string_view application) {
    Statement s;
    const int rc = s.prepare(db_,
                             "INSERT OR IGNORE INTO procedure_security (application, procedure_key)"
                             " VALUES (?1, ?2)");
    if (rc != SQLITE_OK) return failure(rc, "defining procedure security");
    s.bind(1, utf8(applicationCode(application)));
    s.bind(2, utf8(nameKey(procedure)));
    return run(s, "defining procedure security");
}

Outcome<Done> Store::setControl(std::string_view group, std::string_view control,
                                std::string_view procedure, std::string_view application,
                                std::string_view setting) {
    if (setting.size() != 2)
        return failureOf(FailureKind::Other, path_, "takes control settings of two characters");
    Statement s;
    const int rc = s.prepare(db_,
                             "INSERT OR REPLACE INTO control_security (application, group_code,"
                             " procedure_key, control_key, setting) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (rc != SQLITE_OK) return failure(rc, "setting control security");
    s.bind(1, utf8(applicationCode(application)));
    s.bind(2, utf8(groupCode(group)));
    s.bind(3, utf8(nameKey(procedure)));
    s.bind(4, utf8(nameKey(control)));
    s.bind(5, utf8(setting));
    return run(s, "setting control security");
}

Outcome<Done> Store::addGroup(std::string_view code, std::string_view description) {
    Statement s;
    const int rc =
        s.prepare(db_, "INSERT OR REPLACE INTO user_groups (code, description) VALUES (?1, ?2)");
    if (rc != SQLITE_OK) return failure(rc, "adding a group");
    s.bind(1, utf8(groupCode(code)));
    s.bind(2, utf8(plainName(description)));
    return run(s, "adding a group");
}

Outcome<Done> Store::putInGroup(std::string_view user, std::string_view group) {
    Statement s;
    const int rc = s.prepare(
        db_, "INSERT OR REPLACE INTO group_members (user_name, group_code) VALUES (?1, ?2)");
    if (rc != SQLITE_OK) return failure(rc, "putting a user in a group");
    s.bind(1, utf8(userName(user)));
    s.bind(2, utf8(groupCode(group)));
    return run(s, "putting a user in a group");
}

Outcome<Done> Store::addCompany(std::string_view code, std::string_view name) {
    Statement s;
    const int rc = s.prepare(db_, "INSERT OR REPLACE INTO companies (code, name) VALUES (?1, ?2)");
    if (rc != SQLITE_OK) return failure(rc, "adding a company");
    s.bind(1, utf8(plainName(code)));
    s.bind(2, utf8(plainName(name)));
    return run(s, "adding a company");
}

Outcome<Done> Store::allowCompany(const std::optional<std::string>& user, std::string_view code) {
    Statement s;
    const int rc = s.prepare(
        db_, "INSERT OR IGNORE INTO company_access (user_name, company_code) VALUES (?1, ?2)");
    if (rc != SQLITE_OK) return failure(rc, "allowing a company");
    s.bindOrNull(1, utf8OrNull(user ? std::optional(userName(*user)) : std::nullopt));
    s.bind(2, utf8(plainName(code)));
    return run(s, "allowing a company");
}

}  // namespace koblib
