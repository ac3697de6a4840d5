/*
 * Keeps KOBLIB's store in a PostgreSQL database. Text goes out as UTF-8 and comes back as
 * Windows-1252, and names pass through the rules of Names.h before a lookup. Single questions
 * lease a connection from the pool, run one statement and give the connection back. Copying,
 * replacing and changing the whole store run in one transaction that locks koblib_store first, so
 * they take turns and either apply fully or not at all. Failures travel back as Outcome values,
 * and an empty optional means that the store answered but had nothing.
 */
#include "PgStore.h"

#include <functional>
#include <utility>

#include "GrantUnion.h"
#include "Migrations.h"
#include "Names.h"
#include "StoreLocation.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

// Text parameters are converted here; what the server returns goes the other way through
// rt::fromUtf8.
std::string utf8(std::string_view cp1252) {
    return rt::toUtf8(cp1252);
}

// The store is named through describeStore and not by the raw URI, which may carry a password.
Failure failureAt(FailureKind kind, const std::string& uri, const std::string& what) {
    return {kind, "koblib: store " + describeStore(uri) + " " + what};
}

// Each grantee's grants for the procedure and for every procedure, as in
// the SQLite store; GrantUnion keeps the most specific of each.
const std::string kGrantQuery =
    "SELECT 0, 0, application IS NULL, may_add, may_change, may_delete, view_only"
    " FROM grants WHERE grantee_kind = 'user' AND grantee = $2 AND procedure_key = $3"
    " AND (application = $1 OR application IS NULL)"
    " UNION ALL SELECT 0, 1, application IS NULL, may_add, may_change, may_delete, view_only"
    " FROM grants WHERE grantee_kind = 'user' AND grantee = $2 AND procedure_key IS NULL"
    " AND (application = $1 OR application IS NULL)"
    " UNION ALL SELECT 1, 0, application IS NULL, may_add, may_change, may_delete, view_only"
    " FROM grants WHERE grantee_kind = 'group'"
    " AND grantee = (SELECT group_code FROM users WHERE name = $2) AND procedure_key = $3"
    " AND (application = $1 OR application IS NULL)"
    " UNION ALL SELECT 1, 1, application IS NULL, may_add, may_change, may_delete, view_only"
    " FROM grants WHERE grantee_kind = 'group'"
    " AND grantee = (SELECT group_code FROM users WHERE name = $2) AND procedure_key IS NULL"
    " AND (application = $1 OR application IS NULL)"
    " UNION ALL SELECT 2, 0, application IS NULL, may_add, may_change, may_delete, view_only"
    " FROM grants WHERE grantee_kind = 'everyone' AND grantee = '' AND procedure_key = $3"
    " AND (application = $1 OR application IS NULL)"
    " UNION ALL SELECT 2, 1, application IS NULL, may_add, may_change, may_delete, view_only"
    " FROM grants WHERE grantee_kind = 'everyone' AND grantee = '' AND procedure_key IS NULL"
    " AND (application = $1 OR application IS NULL)";

// The mark's table, if there is one.
const std::string kHasMarkQuery = "SELECT to_regclass('koblib_store') IS NOT NULL";

}  // namespace

PgStore::PgStore(const std::string& uri, const ServerSettings& settings)
    : pool_(uri, settings.timeouts, settings.poolSize, settings.backOff) {}

// Hands out a store only once its mark and schema are accepted. An older store is migrated on the
// way, so opening one can change the database.
Outcome<std::unique_ptr<PgStore>> PgStore::open(const std::string& uri,
                                                const ServerSettings& settings) {
    std::unique_ptr<PgStore> store(new PgStore(uri, settings));
    // Declared after store, so on an early return the connection goes back before the pool itself
    // is destroyed.
    auto lease = store->pool_.acquire();
    if (!lease.ok()) return lease.failure();
    PgConnection& connection = *lease.value();
    // Asked first because selecting from a table that does not exist would be an SQL error, and a
    // database without a store could not be told from a real failure.
    auto has = connection.run(kHasMarkQuery, {}, "reading its mark");
    if (!has.ok()) return has.failure();
    // PostgreSQL writes a true boolean as "t" in text form.
    if (has.value().text(0, 0) != "t")
        return failureAt(FailureKind::NotAStore, uri,
                         "holds no KOBLIB store (koblib-admin create makes one)");
    auto mark = connection.run("SELECT application_id, schema_version FROM koblib_store", {},
                               "reading its mark");
    if (!mark.ok()) return mark.failure();
    // The row count is tested first, so the id is not read from an empty result. More than one row
    // is refused as well.
    if (mark.value().rows() != 1 || mark.value().text(0, 0) != std::to_string(kStoreApplicationId))
        return failureAt(FailureKind::NotAStore, uri, "is not a KOBLIB store");
    // Text that is not a number becomes 0 and is turned away by the test for versions below 1.
    const int version = std::atoi(mark.value().text(0, 1).c_str());
    // With kSchemaVersion at 3, a store at 4 is refused, one at 1 or 2 is migrated below, and one
    // at 3 is used as it is.
    if (version > kSchemaVersion)
        return failureAt(FailureKind::Newer, uri,
                         "was written by a newer KOBLIB (schema " + std::to_string(version) +
                             ", this one knows up to " + std::to_string(kSchemaVersion) + ")");
    if (version < 1) return failureAt(FailureKind::NotAStore, uri, "has no KOBLIB schema");
    if (version < kSchemaVersion)
        if (auto migrated = migrate(connection, version); !migrated.ok()) return migrated.failure();
    return store;
}

// Works on a connection of its own, as there is no PgStore and so no pool yet. A database that
// already has the mark's table is refused, whatever the table holds; otherwise migrating from 0
// builds the whole schema.
Outcome<Done> PgStore::create(const std::string& uri, const ServerTimeouts& timeouts) {
    auto opened = PgConnection::open(uri, timeouts);
    if (!opened.ok()) return opened.failure();
    PgConnection& connection = *opened.value();
    auto has = connection.run(kHasMarkQuery, {}, "reading its mark");
    if (!has.ok()) return has.failure();
    if (has.value().text(0, 0) == "t")
        return failureAt(FailureKind::Refused, uri, "already holds a KOBLIB store");
    return migrate(connection, 0);
}

// Runs a query for one text value, the first column of the first row. A query that finds no row
// and one that finds NULL give the same empty optional, so groupOf answers alike for an unknown
// user and for a user without a group.
Outcome<std::optional<std::string>> PgStore::first(const std::string& sql,
                                                   const std::vector<PgValue>& values,
                                                   std::string_view doing) {
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.failure();
    auto result = lease.value()->run(sql, values, doing);
    if (!result.ok()) return result.failure();
    if (result.value().rows() == 0 || result.value().isNull(0, 0))
        return std::optional<std::string>{};
    return std::optional(rt::fromUtf8(result.value().text(0, 0)));
}

Outcome<std::optional<Rights>> PgStore::grantFor(std::string_view procedure,
                                                 std::string_view application,
                                                 std::string_view user) {
    // Names that do not fit are settled here, without asking the server. The check must come
    // before applicationCode, which cuts: a code of 13 characters would otherwise be looked up by
    // its first 12 and could match another application's grant.
    if (!fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application) ||
        !fits(NameKind::User, user))
        return std::optional<Rights>{};
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.failure();
    // The order of the values is fixed by the query: $1 is the application, $2 the user and $3 the
    // procedure's key.
    auto rows = lease.value()->run(
        kGrantQuery,
        {utf8(applicationCode(application)), utf8(userName(user)), utf8(nameKey(procedure))},
        "reading a grant");
    if (!rows.ok()) return rows.failure();
    const PgResult& r = rows.value();
    GrantUnion grants;
    // Column 0 tells whose grant it is (0 user, 1 group, 2 everyone), column 1 is 1 for a grant on
    // every procedure, and column 2 is true for one on every application. A group's grant for
    // every procedure in a single application thus arrives as 1, true, false. Row order carries no
    // meaning, as the query sets none.
    for (int row = 0; row < r.rows(); ++row)
        grants.add(std::atoi(r.text(row, 0).c_str()), r.text(row, 1) == "1", r.text(row, 2) == "t",
                   {r.text(row, 3) == "1", r.text(row, 4) == "1", r.text(row, 5) == "1",
                    r.text(row, 6) == "1"});
    return grants.rights();
}

// A name that does not fit has no security defined, which is an answer of false and not a failure.
Outcome<bool> PgStore::securityDefined(std::string_view procedure, std::string_view application) {
    if (!fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application))
        return false;
    auto found =
        first("SELECT 1 FROM procedure_security WHERE application = $1 AND procedure_key = $2",
              {utf8(applicationCode(application)), utf8(nameKey(procedure))},
              "reading procedure security");
    if (!found.ok()) return found.failure();
    // The query selects a constant, so only the presence of a row matters.
    return found.value().has_value();
}

Outcome<std::optional<std::string>> PgStore::controlSetting(std::string_view group,
                                                            std::string_view control,
                                                            std::string_view procedure,
                                                            std::string_view application) {
    // groupCode cuts to 4 characters, so without this check the group "ABCDE" would be given the
    // settings of "ABCD".
    if (!fits(NameKind::Group, group) || !fits(NameKind::Control, control) ||
        !fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application))
        return std::optional<std::string>{};
    return first(
        "SELECT setting FROM control_security WHERE application = $1 AND group_code = $2"
        " AND procedure_key = $3 AND control_key = $4",
        {utf8(applicationCode(application)), utf8(groupCode(group)), utf8(nameKey(procedure)),
         utf8(nameKey(control))},
        "reading control security");
}

// The user is compared as written up to a NUL, with neither trimming nor upper case, unlike the
// other names.
Outcome<std::optional<std::string>> PgStore::groupOf(std::string_view user) {
    if (!fits(NameKind::User, user)) return std::optional<std::string>{};
    return first("SELECT group_code FROM users WHERE name = $1", {utf8(userName(user))},
                 "reading a user's group");
}

Outcome<Done> PgStore::recordProcedure(std::string_view procedure, std::string_view module,
                                       std::string_view application,
                                       std::string_view underscoreName) {
    // A write refuses a name that does not fit and says why, where the lookups above just find
    // nothing. The four names are checked before a connection is leased, so a refusal costs no
    // trip to the server.
    for (const auto& [kind, text] :
         {std::pair{NameKind::Procedure, procedure}, std::pair{NameKind::Module, module},
          std::pair{NameKind::Application, application},
          std::pair{NameKind::UnderscoreName, underscoreName}})
        if (auto why = refusal(kind, text)) return Failure{FailureKind::Refused, std::move(*why)};
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.failure();
    // A row that is already there stays as it is, so a second call with another module or
    // underscore name does not update it. The key is in upper case for comparing, while name keeps
    // the caller's spelling.
    auto done = lease.value()->run(
        "INSERT INTO procedures (application, name_key, name, module, underscore_name)"
        " VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING",
        {utf8(applicationCode(application)), utf8(nameKey(procedure)), utf8(plainName(procedure)),
         utf8(plainName(module)), utf8(plainName(underscoreName))},
        "recording a procedure");
    if (!done.ok()) return done.failure();
    return Done{};
}

namespace {

// Keeps NULL apart from an empty text. In a grant the difference matters: NULL in application
// means every application.
std::optional<std::string> fromUtf8OrNull(const PgResult& r, int row, int column) {
    return r.isNull(row, column) ? std::nullopt : std::optional(rt::fromUtf8(r.text(row, column)));
}

PgValue utf8OrNull(const std::optional<std::string>& cp1252) {
    return cp1252 ? PgValue(utf8(*cp1252)) : std::nullopt;
}

// These words are stored in grantee_kind and also stand as literals in kGrantQuery and in kindOf,
// so a change has to be made in all three, and stored rows would need it too.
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

GranteeKind kindOf(const std::string& text) {
    if (text == "user") return GranteeKind::User;
    if (text == "group") return GranteeKind::Group;
    return GranteeKind::Everyone;
}

// The rights are stored as 1 and 0 and read back by comparing with "1", unlike SQL booleans, which
// arrive as "t" or "f".
std::string bit(bool value) {
    return value ? "1" : "0";
}

// Ends a transaction left open when a function leaves early.
class Transaction {
  public:
    // Starting can fail, so callers test begun() before they go on. Members are initialised in the
    // order they are declared, which is why connection_ must stay above begun_.
    Transaction(PgConnection& connection, const char* begin, std::string_view doing)
        : connection_(connection), begun_(connection.execute(begin, doing)) {}
    // Rolls back on any way out that did not reach commit, provided the transaction had started.
    // Callers declare this object after their lease, so it ends first and the connection is not
    // returned to the pool with a transaction still open.
    ~Transaction() {
        if (begun_.ok() && !ended_) connection_.execute("ROLLBACK", "giving up a change");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const Outcome<Done>& begun() const { return begun_; }
    Outcome<Done> commit(std::string_view doing) {
        // Set before the COMMIT runs, so the destructor sends no ROLLBACK after it, even when the
        // COMMIT fails.
        ended_ = true;
        return connection_.execute("COMMIT", doing);
    }

  private:
    PgConnection& connection_;
    Outcome<Done> begun_;
    bool ended_ = false;
};

// Every table's rows, on a connection inside the caller's transaction.
Outcome<StoreContents> readAll(PgConnection& c) {
    constexpr std::string_view doing = "reading it";
    StoreContents all;
    auto text = [](const PgResult& r, int row, int column) {
        return rt::fromUtf8(r.text(row, column));
    };
    // Pairs each query with the code that takes one of its rows. Columns are read by position, so
    // a SELECT list and its reader have to change together. The fixed orders make the same
    // contents read back in the same sequence; false sorts before true, so grants for every
    // application come before those naming one.
    const std::pair<const char*, std::function<void(const PgResult&, int)>> reads[] = {
        {"SELECT code, description FROM user_groups ORDER BY code",
         [&](const PgResult& r, int i) {
             all.groups.push_back({text(r, i, 0), text(r, i, 1)});
         }},
        {"SELECT name, group_code FROM users ORDER BY name",
         [&](const PgResult& r, int i) {
             all.users.push_back({text(r, i, 0), fromUtf8OrNull(r, i, 1)});
         }},
        {"SELECT grantee_kind, grantee, application, procedure, may_add, may_change,"
         " may_delete, view_only FROM grants ORDER BY grantee_kind, grantee,"
         " application IS NOT NULL, application, procedure_key IS NOT NULL, procedure_key",
         [&](const PgResult& r, int i) {
             // The inner braces build the scope (grantee, application, procedure) and the last
             // ones the four rights, in the order add, change, remove and view only.
             all.grants.push_back({{{kindOf(r.text(i, 0)), text(r, i, 1)},
                                    fromUtf8OrNull(r, i, 2),
                                    fromUtf8OrNull(r, i, 3)},
                                   {r.text(i, 4) == "1", r.text(i, 5) == "1", r.text(i, 6) == "1",
                                    r.text(i, 7) == "1"}});
         }},
        {"SELECT application, name, module, underscore_name FROM procedures"
         " ORDER BY application, name_key",
         [&](const PgResult& r, int i) {
             all.procedures.push_back({text(r, i, 0), text(r, i, 1), text(r, i, 2), text(r, i, 3)});
         }},
        {"SELECT application, procedure FROM procedure_security"
         " ORDER BY application, procedure_key",
         [&](const PgResult& r, int i) {
             all.secured.push_back({text(r, i, 0), text(r, i, 1)});
         }},
        {"SELECT application, group_code, procedure, control, setting FROM control_security"
         " ORDER BY application, group_code, procedure_key, control_key",
         [&](const PgResult& r, int i) {
             all.controls.push_back(
                 {text(r, i, 0), text(r, i, 1), text(r, i, 2), text(r, i, 3), text(r, i, 4)});
         }},
        {"SELECT code, name FROM companies ORDER BY code",
         [&](const PgResult& r, int i) {
             all.companies.push_back({text(r, i, 0), text(r, i, 1)});
         }},
        {"SELECT user_name, company_code FROM company_access"
         " ORDER BY user_name IS NOT NULL, user_name, company_code",
         [&](const PgResult& r, int i) {
             all.access.push_back({fromUtf8OrNull(r, i, 0), text(r, i, 1)});
         }},
    };
    // The first query that fails ends the reading, and the rows gathered so far are dropped.
    for (const auto& [sql, take] : reads) {
        auto rows = c.run(sql, {}, doing);
        if (!rows.ok()) return rows.failure();
        for (int i = 0; i < rows.value().rows(); ++i) take(rows.value(), i);
    }
    return all;
}

// Every row of `from` into tables the caller emptied, inside its transaction.
Outcome<Done> writeAll(PgConnection& c, const StoreContents& from, std::string_view doing) {
    // The result of an INSERT holds nothing of use, so it is reduced to success or failure.
    auto insert = [&](const char* sql, const std::vector<PgValue>& values) -> Outcome<Done> {
        auto done = c.run(sql, values, doing);
        if (!done.ok()) return done.failure();
        return Done{};
    };
    // Tables are filled in exactly the reverse of the order in which emptyAll clears them, so a
    // row that others refer to is there before them: groups before users, companies before access.
    for (const auto& g : from.groups)
        if (auto d = insert("INSERT INTO user_groups (code, description) VALUES ($1, $2)",
                            {utf8(g.code), utf8(g.description)});
            !d.ok())
            return d;
    for (const auto& u : from.users)
        if (auto d = insert("INSERT INTO users (name, group_code) VALUES ($1, $2)",
                            {utf8(u.name), utf8OrNull(u.group)});
            !d.ok())
            return d;
    for (const auto& g : from.grants) {
        const auto& s = g.scope;
        // A grant for every procedure leaves both procedure_key and procedure NULL, which is what
        // the lookup tests with IS NULL. A named one stores its key for comparing and its text as
        // given.
        if (auto d =
                insert("INSERT INTO grants (grantee_kind, grantee, application, procedure_key,"
                       " procedure, may_add, may_change, may_delete, view_only)"
                       " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                       {kindText(s.grantee.kind), utf8(s.grantee.name), utf8OrNull(s.application),
                        s.procedure ? PgValue(utf8(nameKey(*s.procedure))) : std::nullopt,
                        utf8OrNull(s.procedure), bit(g.rights.add), bit(g.rights.change),
                        bit(g.rights.remove), bit(g.rights.viewOnly)});
            !d.ok())
            return d;
    }
    // StoreContents carries no keys. They are worked out again here with nameKey, the function the
    // lookups use, so a copied row is found under the same rule.
    for (const auto& p : from.procedures)
        if (auto d = insert(
                "INSERT INTO procedures (application, name_key, name, module, underscore_name)"
                " VALUES ($1, $2, $3, $4, $5)",
                {utf8(p.application), utf8(nameKey(p.name)), utf8(p.name), utf8(p.module),
                 utf8(p.underscoreName)});
            !d.ok())
            return d;
    for (const auto& p : from.secured)
        if (auto d = insert("INSERT INTO procedure_security (application, procedure_key, procedure)"
                            " VALUES ($1, $2, $3)",
                            {utf8(p.application), utf8(nameKey(p.procedure)), utf8(p.procedure)});
            !d.ok())
            return d;
    for (const auto& r : from.controls)
        if (auto d = insert(
                "INSERT INTO control_security (application, group_code, procedure_key,"
                " procedure, control_key, control, setting) VALUES ($1, $2, $3, $4, $5, $6, $7)",
                {utf8(r.application), utf8(r.group), utf8(nameKey(r.procedure)), utf8(r.procedure),
                 utf8(nameKey(r.control)), utf8(r.control), utf8(r.setting)});
            !d.ok())
            return d;
    for (const auto& k : from.companies)
        if (auto d = insert("INSERT INTO companies (code, name) VALUES ($1, $2)",
                            {utf8(k.code), utf8(k.name)});
            !d.ok())
            return d;
    for (const auto& a : from.access)
        if (auto d = insert("INSERT INTO company_access (user_name, company_code) VALUES ($1, $2)",
                            {utf8OrNull(a.user), utf8(a.company)});
            !d.ok())
            return d;
    return Done{};
}

// Removes every row, those that refer to others first.
Outcome<Done> emptyAll(PgConnection& c, std::string_view doing) {
    // A new table has to be added here, in writeAll, in readAll and in the count in write, or its
    // rows would be left out of copies and replacements.
    for (const char* table :
         {"company_access", "companies", "control_security", "procedure_security", "procedures",
          "grants", "users", "user_groups"}) {
        // A table name cannot be passed as a query parameter, so it is joined into the text.
        const std::string sql = std::string("DELETE FROM ") + table;  // our own table names
        if (auto emptied = c.execute(sql.c_str(), doing); !emptied.ok()) return emptied;
    }
    return Done{};
}

}  // namespace

// Succeeds only on a store without rows; what is already there is never overwritten.
Outcome<Done> PgStore::copyIn(const StoreContents& from) {
    return write(from, false);
}

Outcome<Done> PgStore::replaceWith(const StoreContents& from) {
    return write(from, true);
}

// Shared by copyIn and replaceWith, which differ only in whether the tables are emptied first.
// Each early return below leaves the work to be rolled back by Transaction, so a failed
// replacement keeps the old rows.
Outcome<Done> PgStore::write(const StoreContents& from, bool replacing) {
    const std::string_view doing =
        replacing ? "replacing what it holds" : "copying a store into it";
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.failure();
    PgConnection& c = *lease.value();
    Transaction writing(c, "BEGIN", doing);
    if (!writing.begun().ok()) return writing.begun().failure();
    // No other program may add rows between the check and the copy.
    if (auto locked = c.execute("LOCK TABLE koblib_store IN EXCLUSIVE MODE", doing); !locked.ok())
        return locked;
    if (replacing)
        if (auto emptied = emptyAll(c, doing); !emptied.ok()) return emptied;
    // Counts the rows of the eight tables. When replacing, the transaction sees its own deletions,
    // so the sum is 0 and the copy goes on; when copying in, a single existing row is enough for a
    // refusal.
    auto rows = c.run(
        "SELECT (SELECT count(*) FROM user_groups) + (SELECT count(*) FROM users)"
        " + (SELECT count(*) FROM grants) + (SELECT count(*) FROM procedures)"
        " + (SELECT count(*) FROM procedure_security) + (SELECT count(*) FROM control_security)"
        " + (SELECT count(*) FROM companies) + (SELECT count(*) FROM company_access)",
        {}, doing);
    if (!rows.ok()) return rows.failure();
    if (rows.value().text(0, 0) != "0")
        return Failure{FailureKind::Refused, "koblib: store " + c.shown() +
                                                 " is not empty; a store is only copied into "
                                                 "an empty one"};
    if (auto written = writeAll(c, from, doing); !written.ok()) return written;
    return writing.commit(doing);
}

Outcome<StoreContents> PgStore::contents() {
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.failure();
    PgConnection& c = *lease.value();
    // One snapshot for every table.
    Transaction reading(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", "reading it");
    if (!reading.begun().ok()) return reading.begun().failure();
    auto all = readAll(c);
    if (!all.ok()) return all;
    // Nothing was written, yet a failed commit still counts as a failed read and the rows are not
    // handed out.
    if (auto done = reading.commit("reading it"); !done.ok()) return done.failure();
    return all;
}

// Reads the whole store, lets the caller work out new contents from it and writes those back in
// place of the old. The text the caller returns beside them is passed on only after the commit.
Outcome<std::string> PgStore::change(
    const std::function<Outcome<std::pair<StoreContents, std::string>>(const StoreContents&)>&
        changed) {
    constexpr std::string_view doing = "changing it";
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.failure();
    PgConnection& c = *lease.value();
    Transaction writing(c, "BEGIN", doing);
    if (!writing.begun().ok()) return writing.begun().failure();
    // One change at a time: what is read is what is replaced.
    if (auto locked = c.execute("LOCK TABLE koblib_store IN EXCLUSIVE MODE", doing); !locked.ok())
        return locked.failure();
    const auto now = readAll(c);
    if (!now.ok()) return now.failure();
    // Runs with the lock held, so a slow callback keeps other changes waiting. It must not call
    // change, copyIn or replaceWith on this store, since those would wait for the lock this
    // transaction holds. If it fails, nothing has been deleted yet.
    auto next = changed(now.value());
    if (!next.ok()) return next.failure();
    // The rows are replaced as a whole and not compared, so whatever the callback leaves out of
    // its contents is gone after the commit.
    if (auto emptied = emptyAll(c, doing); !emptied.ok()) return emptied.failure();
    if (auto written = writeAll(c, next.value().first, doing); !written.ok())
        return written.failure();
    if (auto done = writing.commit(doing); !done.ok()) return done.failure();
    return next.value().second;
}

}  // namespace koblib
