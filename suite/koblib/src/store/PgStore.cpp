/*
 * Opens, checks and uses a security store on a PostgreSQL server. Opening reads the store's mark
 * over a pooled connection, applies the migrations it lacks and then learns what the connected
 * role may do; the flags and role names learnt there are not written again, and later accesses
 * depend on them. An access leases a connection, picks the statements for tables or for desks by
 * those flags, and runs the caller's work bare, in a read-only snapshot, or in a transaction under
 * the store's lock. Failures come back as values, and a change refused inside such a transaction
 * is reworded with the learnt role names.
 */
#include "PgStore.h"

#include <functional>

#include "Migrations.h"
#include "Names.h"
#include "PgDeskQueries.h"
#include "PgMigrations.h"
#include "StoreLocation.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

// The store is named through describeStore and not by its raw URI, which can hold a password.
Failure failureAt(FailureKind kind, const std::string& uri, const std::string& what) {
    return {kind, "koblib: store " + describeStore(uri) + " " + what};
}

// The mark's table, if there is one, and who is asking.
const std::string kHasMarkQuery = "SELECT to_regclass('koblib_store') IS NOT NULL, session_user";

}  // namespace

// Until learnRole has run, desk_ and readOnly_ are false and the role names empty, so open hands
// out a store only after that step.
PgStore::PgStore(const std::string& uri, const ServerSettings& settings)
    : uri_(uri), pool_(uri, settings.timeouts, settings.poolSize, settings.backOff) {}

// Runs once, from open, before other threads can have the store, so its members are later read
// without a lock. A right granted or taken away afterwards shows in desk_ and readOnly_ only when
// the store is opened again.
Outcome<Done> PgStore::learnRole(PgSession& connection) {
    auto role = connection.run(
        "SELECT session_user, has_table_privilege('grants', 'SELECT'),"
        " has_table_privilege('grants', 'INSERT'), koblib_role('admins')",
        {}, "reading what it lets this role do");
    if (!role.ok()) return role.failure();
    role_ = role.value().text(0, 0);
    // The server writes a boolean as "t" or "f". A role with SELECT but no INSERT on grants gives
    // "t", "f": not a desk, yet read-only.
    desk_ = role.value().text(0, 1) != "t";
    readOnly_ = role.value().text(0, 2) != "t";
    admins_ = role.value().text(0, 3);
    return Done{};
}

// Only the reason is replaced: the kind stays ReadOnly, so callers can still tell a refusal by it,
// and failures of other kinds pass through untouched.
Failure PgStore::refusedChange(Failure failure) const {
    if (failure.kind != FailureKind::ReadOnly) return failure;
    failure.reason = "koblib: store " + describeStore(uri_) + " did not let the server role \"" +
                     role_ + "\" change it: security is changed connected with a role of the " +
                     "administrators' group \"" + admins_ + "\"";
    return failure;
}

// Opens no transaction and drops the rows the command returns; only success or the failure
// matters. The values travel as parameters, so a role name is never spliced into the SQL.
Outcome<Done> PgStore::runRoleCommand(const std::string& sql, const std::vector<SqlValue>& values,
                                      std::string_view doing) {
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.failure();
    auto done = lease.value()->run(sql, values, doing);
    if (!done.ok()) return done.failure();
    return Done{};
}

// Without a heartbeat in the settings there is no watch, and the answer is then empty.
std::optional<Confirmation> PgStore::confirmation() const {
    return watch_ ? watch_->confirmed() : std::nullopt;
}

Outcome<std::optional<std::string>> PgStore::serverUser() {
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.failure();
    auto mapped = lease.value()->run("SELECT koblib_desk_session_user()", {}, "reading its user");
    if (!mapped.ok()) return mapped.failure();
    // NULL becomes a success holding no user, which callers must keep apart from a failure to ask
    // the server.
    if (mapped.value().isNull(0, 0)) return std::optional<std::string>{};
    return std::optional(rt::fromUtf8(mapped.value().text(0, 0)));
}

Outcome<Done> PgStore::setUpRoles() {
    return runRoleCommand("SELECT koblib_set_up_roles()", {}, "setting up its roles");
}

Outcome<Done> PgStore::mapRole(const std::string& role, std::string_view user) {
    // The name is checked before a connection is taken, so a bad one is refused without asking the
    // server.
    if (auto why = refusal(NameKind::User, user)) return Failure{FailureKind::Refused, *why};
    return runRoleCommand("SELECT koblib_map_role($1, $2)", {role, rt::toUtf8(userName(user))},
                          "mapping a role");
}

Outcome<Done> PgStore::unmapRole(const std::string& role) {
    return runRoleCommand("SELECT koblib_unmap_role($1)", {role}, "unmapping a role");
}

Outcome<Done> PgStore::makeAdministrator(const std::string& role) {
    return runRoleCommand("SELECT koblib_make_administrator($1)", {role},
                          "making a role an administrator");
}

// The steps depend on their order: the mark is checked before anything is migrated, and the role
// is learnt from the schema as migrated. An early return destroys the lease before the store,
// whose pool it came from.
Outcome<std::unique_ptr<PgStore>> PgStore::open(const std::string& uri,
                                                const ServerSettings& settings) {
    std::unique_ptr<PgStore> store(new PgStore(uri, settings));
    auto lease = store->pool_.acquire();
    if (!lease.ok()) return lease.failure();
    PgSession& connection = *lease.value();
    // to_regclass yields NULL for a missing table instead of an error, so a database without the
    // mark gets a clear NotAStore. The role's name is fetched along with it, for the message
    // below.
    auto has = connection.run(kHasMarkQuery, {}, "reading its mark");
    if (!has.ok()) return has.failure();
    if (has.value().text(0, 0) != "t")
        return failureAt(FailureKind::NotAStore, uri,
                         "holds no KOBLIB store (koblib-admin create makes one)");
    auto mark = connection.run("SELECT application_id, schema_version FROM koblib_store", {},
                               "reading its mark");
    // Only the owner, the administrators and the desks may read it.
    if (!mark.ok() && mark.failure().kind == FailureKind::ReadOnly) {
        // Taken from the first query because role_ is still empty here: learnRole has not run yet.
        const std::string role = has.value().text(0, 1);
        return failureAt(FailureKind::ReadOnly, uri,
                         "does not let the server role \"" + role +
                             "\" read it, so every right is refused; an administrator maps the "
                             "role to its suite user with koblib-admin map-role " +
                             role + " USER");
    }
    if (!mark.ok()) return mark.failure();
    // The row count is tested first, so an empty table never has its first row read. The id is
    // compared as text, the form in which the server's answer is read.
    if (mark.value().rows() != 1 || mark.value().text(0, 0) != std::to_string(kStoreApplicationId))
        return failureAt(FailureKind::NotAStore, uri, "is not a KOBLIB store");
    // Text that is no number gives 0, which the test for a version below 1 turns away.
    const int version = std::atoi(mark.value().text(0, 1).c_str());
    if (version > kSchemaVersion)
        return failureAt(FailureKind::Newer, uri,
                         "was written by a newer KOBLIB (schema " + std::to_string(version) +
                             ", this one knows up to " + std::to_string(kSchemaVersion) + ")");
    // Version 0 must not reach migrate, where it means a database with no store and makes
    // koblib_store afresh. If kSchemaVersion were 7, a store at 6 would get migration 7 alone, one
    // at 7 would go on unchanged, and 8 or 0 would be refused.
    if (version < 1) return failureAt(FailureKind::NotAStore, uri, "has no KOBLIB schema");
    if (version < kSchemaVersion)
        if (auto migrated = migrate(connection, version); !migrated.ok()) return migrated.failure();
    if (auto learnt = store->learnRole(connection); !learnt.ok()) return learnt.failure();
    // Started last, so a store that fails a check never gets a watch.
    if (settings.heartbeat)
        store->watch_ = std::make_unique<ChangeWatch>(uri, settings.timeouts, *settings.heartbeat);
    return store;
}

// Works on a single session of its own, with no pool. An existing mark refuses the call before
// anything is written, and migrating from 0 is one transaction, so a failure leaves no partial
// store.
Outcome<Done> PgStore::create(const std::string& uri, const ServerTimeouts& timeouts) {
    auto opened = PgSession::open(uri, timeouts);
    if (!opened.ok()) return opened.failure();
    PgSession& connection = *opened.value();
    auto has = connection.run(kHasMarkQuery, {}, "reading its mark");
    if (!has.ok()) return has.failure();
    if (has.value().text(0, 0) == "t")
        return failureAt(FailureKind::Refused, uri, "already holds a KOBLIB store");
    return migrate(connection, 0);
}

namespace {

// Ends a transaction left open when a function leaves early.
class Transaction {
  public:
    // A failed BEGIN is kept, not thrown: the caller must look at begun() before doing any work.
    Transaction(PgSession& connection, const char* begin, std::string_view doing)
        : connection_(connection), begun_(connection.execute(begin, doing)) {}
    ~Transaction() {
        // Rolls back only if BEGIN succeeded and no COMMIT was sent. The result is dropped, as a
        // destructor has no one to give it to.
        if (begun_.ok() && !ended_) connection_.execute("ROLLBACK", "giving up a change");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const Outcome<Done>& begun() const { return begun_; }
    Outcome<Done> commit(std::string_view doing) {
        // Set before COMMIT is sent, because the server ends the transaction even when the commit
        // fails, and a ROLLBACK would then have nothing to undo.
        ended_ = true;
        return connection_.execute("COMMIT", doing);
    }

  private:
    PgSession& connection_;
    Outcome<Done> begun_;
    bool ended_ = false;
};

}  // namespace

// A use called from inside `work` leases a connection of its own, so it is not part of this
// transaction and does not see its uncommitted changes.
Outcome<Done> PgStore::use(Access access,
                           const std::function<Outcome<Done>(StoreOperations&)>& work) {
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.failure();
    PgSession& connection = *lease.value();
    StoreOperations operations(connection, desk_ ? deskTexts() : StoreOperations::tableTexts());
    // Single access gets no snapshot and no lock, and its failure is passed on as it came.
    if (access == Access::Single) return work(operations);
    const bool changing = access == Access::Changing;
    const std::string_view doing = changing ? "changing it" : "reading it";
    // Reads see one snapshot of every table.
    Transaction transaction(
        connection, changing ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", doing);
    if (!transaction.begun().ok()) return transaction.begun();
    // One change at a time, as the SQLite store's write lock makes it: a
    // change that checks a row before it writes sees no other change between.
    // Readers are not held up.
    if (changing)
        if (auto locked = connection.execute("SELECT koblib_lock()", doing); !locked.ok())
            return refusedChange(locked.failure());
    // The transaction is declared after the lease and so destroyed first: its ROLLBACK goes out
    // while the connection is still held, and the next borrower does not inherit an open
    // transaction.
    if (auto done = work(operations); !done.ok())
        return changing ? refusedChange(done.failure()) : done;
    return transaction.commit(changing ? "saving" : doing);
}

}  // namespace koblib
