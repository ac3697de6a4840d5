/*
 * Holds the store's schema as a numbered list of SQL steps and brings an SQLite file up to the
 * newest one. migrate() runs the steps a file still lacks, all in one transaction, and notes the
 * number reached in user_version; postgresqlText() hands out one step's text for a server and runs
 * nothing. Both number the steps from 1 and read the same table, so a number stands for the same
 * point in the schema's history on either engine. Steps build on the tables that earlier ones
 * left, so they have to run in order with none skipped.
 */
#include "Migrations.h"

#include <array>
#include <string>

#include "PgDeskAccess.h"
#include "PgUserLists.h"

namespace koblib {
namespace {

// Each migration's text for SQLite and for PostgreSQL; a null PostgreSQL
// text means the SQLite one serves both.
struct Migration {
    // Must not be null: execute() builds a std::string from it and postgresqlText() falls back on
    // it. A step that concerns servers alone holds SELECT 1 here, so that the numbering stays the
    // same for both engines. The tables with a text primary key are WITHOUT ROWID, which also
    // makes SQLite refuse a NULL in that key; in an ordinary table it would accept one, where
    // PostgreSQL would not.
    const char* sqlite;
    // The text columns written out below carry COLLATE "C" so that they compare and sort byte by
    // byte, as SQLite's default BINARY collation does; otherwise the server's locale could order
    // the same names differently. Where the dialects part, so do the texts: ifnull becomes
    // coalesce, INSERT OR IGNORE becomes ON CONFLICT DO NOTHING, and the counter is BIGINT because
    // a PostgreSQL INTEGER has 32 bits while SQLite's holds 64. Null fits only a step whose SQL
    // both engines accept, such as step 3, a plain CREATE INDEX.
    const char* postgresql;
};

// Step n is entry n - 1, so a new step goes at the end and kSchemaVersion rises with it; a number
// raised without an entry would leave null texts. A store already at version n does not run steps
// 1 to n again, so an edit to one of them reaches new stores only. A unique index takes NULLs as
// distinct from each other, hence the pairs in grants_scope: a NULL application is indexed as
// (true, '') and an empty one as (false, ''), so the two can stand side by side while a second
// NULL collides with the first.
constexpr std::array<Migration, kSchemaVersion> kMigrations = {{
    {R"sql(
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
     R"sql(
    CREATE TABLE procedures (
        application     TEXT COLLATE "C" NOT NULL,
        name_key        TEXT COLLATE "C" NOT NULL,
        name            TEXT COLLATE "C" NOT NULL,
        module          TEXT COLLATE "C" NOT NULL,
        underscore_name TEXT COLLATE "C" NOT NULL,
        PRIMARY KEY (application, name_key)
    );
    CREATE TABLE grants (
        application   TEXT COLLATE "C",
        user_name     TEXT COLLATE "C",
        procedure_key TEXT COLLATE "C",
        may_add       INTEGER NOT NULL CHECK (may_add IN (0, 1)),
        may_change    INTEGER NOT NULL CHECK (may_change IN (0, 1)),
        may_delete    INTEGER NOT NULL CHECK (may_delete IN (0, 1)),
        view_only     INTEGER NOT NULL CHECK (view_only IN (0, 1))
    );
    CREATE UNIQUE INDEX grants_scope ON grants (
        (application IS NULL), coalesce(application, ''),
        (user_name IS NULL), coalesce(user_name, ''),
        (procedure_key IS NULL), coalesce(procedure_key, ''));
    CREATE TABLE procedure_security (
        application   TEXT COLLATE "C" NOT NULL,
        procedure_key TEXT COLLATE "C" NOT NULL,
        PRIMARY KEY (application, procedure_key)
    );
    CREATE TABLE user_groups (
        code        TEXT COLLATE "C" PRIMARY KEY,
        description TEXT COLLATE "C" NOT NULL
    );
    CREATE TABLE group_members (
        user_name  TEXT COLLATE "C" PRIMARY KEY,
        group_code TEXT COLLATE "C" NOT NULL REFERENCES user_groups (code) ON DELETE CASCADE
    );
    CREATE TABLE control_security (
        application   TEXT COLLATE "C" NOT NULL,
        group_code    TEXT COLLATE "C" NOT NULL,
        procedure_key TEXT COLLATE "C" NOT NULL,
        control_key   TEXT COLLATE "C" NOT NULL,
        setting       TEXT COLLATE "C" NOT NULL CHECK (length(setting) = 2),
        PRIMARY KEY (application, group_code, procedure_key, control_key)
    );
    CREATE TABLE companies (
        code TEXT COLLATE "C" PRIMARY KEY,
        name TEXT COLLATE "C" NOT NULL
    );
    CREATE TABLE company_access (
        user_name    TEXT COLLATE "C",
        company_code TEXT COLLATE "C" NOT NULL REFERENCES companies (code) ON DELETE CASCADE
    );
    CREATE UNIQUE INDEX company_access_scope ON company_access (
        (user_name IS NULL), coalesce(user_name, ''), company_code);
    )sql"},
    {R"sql(
    -- Users are known by name, each in one group at most.
    CREATE TABLE users (
        name       TEXT PRIMARY KEY,
        group_code TEXT REFERENCES user_groups (code)
    ) WITHOUT ROWID;
    CREATE INDEX users_by_group ON users (group_code);
    INSERT INTO users (name, group_code) SELECT user_name, group_code FROM group_members;
    INSERT OR IGNORE INTO users (name)
        SELECT user_name FROM grants WHERE user_name IS NOT NULL
        UNION SELECT user_name FROM company_access WHERE user_name IS NOT NULL;
    DROP TABLE group_members;

    -- A grant is for a user, a group, or everyone (grantee ''); a NULL
    -- application or procedure means every one. The procedure is kept as
    -- given beside the key it is matched by.
    CREATE TABLE grants_v2 (
        grantee_kind  TEXT NOT NULL CHECK (grantee_kind IN ('user', 'group', 'everyone')),
        grantee       TEXT NOT NULL CHECK ((grantee_kind = 'everyone') = (grantee = '')),
        application   TEXT,
        procedure_key TEXT,
        procedure     TEXT CHECK ((procedure IS NULL) = (procedure_key IS NULL)),
        may_add       INTEGER NOT NULL CHECK (may_add IN (0, 1)),
        may_change    INTEGER NOT NULL CHECK (may_change IN (0, 1)),
        may_delete    INTEGER NOT NULL CHECK (may_delete IN (0, 1)),
        view_only     INTEGER NOT NULL CHECK (view_only IN (0, 1))
    );
    INSERT INTO grants_v2
        SELECT CASE WHEN user_name IS NULL THEN 'everyone' ELSE 'user' END, ifnull(user_name, ''),
               application, procedure_key, procedure_key, may_add, may_change, may_delete, view_only
        FROM grants;
    DROP TABLE grants;
    ALTER TABLE grants_v2 RENAME TO grants;
    -- One grant per scope; its leading columns find a grantee's grants.
    CREATE UNIQUE INDEX grants_scope ON grants (
        grantee_kind, grantee,
        application IS NULL, ifnull(application, ''),
        procedure_key IS NULL, ifnull(procedure_key, ''));

    CREATE TABLE procedure_security_v2 (
        application   TEXT NOT NULL,
        procedure_key TEXT NOT NULL,
        procedure     TEXT NOT NULL,
        PRIMARY KEY (application, procedure_key)
    ) WITHOUT ROWID;
    INSERT INTO procedure_security_v2
        SELECT application, procedure_key, procedure_key FROM procedure_security;
    DROP TABLE procedure_security;
    ALTER TABLE procedure_security_v2 RENAME TO procedure_security;

    -- Control settings belong to a group of the store.
    INSERT OR IGNORE INTO user_groups (code, description)
        SELECT DISTINCT group_code, '' FROM control_security;
    CREATE TABLE control_security_v2 (
        application   TEXT NOT NULL,
        group_code    TEXT NOT NULL REFERENCES user_groups (code) ON DELETE CASCADE,
        procedure_key TEXT NOT NULL,
        procedure     TEXT NOT NULL,
        control_key   TEXT NOT NULL,
        control       TEXT NOT NULL,
        setting       TEXT NOT NULL CHECK (length(setting) = 2),
        PRIMARY KEY (application, group_code, procedure_key, control_key)
    ) WITHOUT ROWID;
    INSERT INTO control_security_v2
        SELECT application, group_code, procedure_key, procedure_key, control_key, control_key,
               setting
        FROM control_security;
    DROP TABLE control_security;
    ALTER TABLE control_security_v2 RENAME TO control_security;
    CREATE INDEX control_security_by_procedure
        ON control_security (application, procedure_key);
    )sql",
     R"sql(
    CREATE TABLE users (
        name       TEXT COLLATE "C" PRIMARY KEY,
        group_code TEXT COLLATE "C" REFERENCES user_groups (code)
    );
    CREATE INDEX users_by_group ON users (group_code);
    INSERT INTO users (name, group_code) SELECT user_name, group_code FROM group_members;
    INSERT INTO users (name)
        SELECT user_name FROM grants WHERE user_name IS NOT NULL
        UNION SELECT user_name FROM company_access WHERE user_name IS NOT NULL
        ON CONFLICT DO NOTHING;
    DROP TABLE group_members;

    CREATE TABLE grants_v2 (
        grantee_kind  TEXT COLLATE "C" NOT NULL
                      CHECK (grantee_kind IN ('user', 'group', 'everyone')),
        grantee       TEXT COLLATE "C" NOT NULL
                      CHECK ((grantee_kind = 'everyone') = (grantee = '')),
        application   TEXT COLLATE "C",
        procedure_key TEXT COLLATE "C",
        procedure     TEXT COLLATE "C" CHECK ((procedure IS NULL) = (procedure_key IS NULL)),
        may_add       INTEGER NOT NULL CHECK (may_add IN (0, 1)),
        may_change    INTEGER NOT NULL CHECK (may_change IN (0, 1)),
        may_delete    INTEGER NOT NULL CHECK (may_delete IN (0, 1)),
        view_only     INTEGER NOT NULL CHECK (view_only IN (0, 1))
    );
    INSERT INTO grants_v2
        SELECT CASE WHEN user_name IS NULL THEN 'everyone' ELSE 'user' END,
               coalesce(user_name, ''), application, procedure_key, procedure_key,
               may_add, may_change, may_delete, view_only
        FROM grants;
    DROP TABLE grants;
    ALTER TABLE grants_v2 RENAME TO grants;
    CREATE UNIQUE INDEX grants_scope ON grants (
        grantee_kind, grantee,
        (application IS NULL), coalesce(application, ''),
        (procedure_key IS NULL), coalesce(procedure_key, ''));

    CREATE TABLE procedure_security_v2 (
        application   TEXT COLLATE "C" NOT NULL,
        procedure_key TEXT COLLATE "C" NOT NULL,
        procedure     TEXT COLLATE "C" NOT NULL,
        PRIMARY KEY (application, procedure_key)
    );
    INSERT INTO procedure_security_v2
        SELECT application, procedure_key, procedure_key FROM procedure_security;
    DROP TABLE procedure_security;
    ALTER TABLE procedure_security_v2 RENAME TO procedure_security;

    INSERT INTO user_groups (code, description)
        SELECT DISTINCT group_code, '' FROM control_security ON CONFLICT DO NOTHING;
    CREATE TABLE control_security_v2 (
        application   TEXT COLLATE "C" NOT NULL,
        group_code    TEXT COLLATE "C" NOT NULL
                      REFERENCES user_groups (code) ON DELETE CASCADE,
        procedure_key TEXT COLLATE "C" NOT NULL,
        procedure     TEXT COLLATE "C" NOT NULL,
        control_key   TEXT COLLATE "C" NOT NULL,
        control       TEXT COLLATE "C" NOT NULL,
        setting       TEXT COLLATE "C" NOT NULL CHECK (length(setting) = 2),
        PRIMARY KEY (application, group_code, procedure_key, control_key)
    );
    INSERT INTO control_security_v2
        SELECT application, group_code, procedure_key, procedure_key, control_key, control_key,
               setting
        FROM control_security;
    DROP TABLE control_security;
    ALTER TABLE control_security_v2 RENAME TO control_security;
    CREATE INDEX control_security_by_procedure
        ON control_security (application, procedure_key);
    )sql"},
    {R"sql(
    -- O_VERIFI finds a grantee's grants for one procedure, and for every
    -- procedure, in this index alone.
    CREATE INDEX grants_lookup ON grants (
        grantee_kind, grantee, procedure_key, application,
        may_add, may_change, may_delete, view_only);
    )sql",
     nullptr},
    {R"sql(
    -- One number that every change to the security tables moves, in the
    -- change's own transaction, so that whoever read it and finds it again
    -- knows the store is as it was. The list of tables is explicit: a table
    -- added later moves it only when its own migration says so.
    CREATE TABLE change_counter (
        only_row INTEGER PRIMARY KEY CHECK (only_row = 1),
        value    INTEGER NOT NULL
    );
    INSERT INTO change_counter VALUES (1, 0);
    -- SQLite's triggers are per row: it moves once for each row changed, and
    -- not at all for a statement that changes none.
    CREATE TRIGGER procedures_insert_counted AFTER INSERT ON procedures
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER procedures_update_counted AFTER UPDATE ON procedures
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER procedures_delete_counted AFTER DELETE ON procedures
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER grants_insert_counted AFTER INSERT ON grants
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER grants_update_counted AFTER UPDATE ON grants
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER grants_delete_counted AFTER DELETE ON grants
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER procedure_security_insert_counted AFTER INSERT ON procedure_security
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER procedure_security_update_counted AFTER UPDATE ON procedure_security
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER procedure_security_delete_counted AFTER DELETE ON procedure_security
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER user_groups_insert_counted AFTER INSERT ON user_groups
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER user_groups_update_counted AFTER UPDATE ON user_groups
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER user_groups_delete_counted AFTER DELETE ON user_groups
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER users_insert_counted AFTER INSERT ON users
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER users_update_counted AFTER UPDATE ON users
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER users_delete_counted AFTER DELETE ON users
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER control_security_insert_counted AFTER INSERT ON control_security
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER control_security_update_counted AFTER UPDATE ON control_security
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER control_security_delete_counted AFTER DELETE ON control_security
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER companies_insert_counted AFTER INSERT ON companies
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER companies_update_counted AFTER UPDATE ON companies
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER companies_delete_counted AFTER DELETE ON companies
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER company_access_insert_counted AFTER INSERT ON company_access
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER company_access_update_counted AFTER UPDATE ON company_access
        BEGIN UPDATE change_counter SET value = value + 1; END;
    CREATE TRIGGER company_access_delete_counted AFTER DELETE ON company_access
        BEGIN UPDATE change_counter SET value = value + 1; END;
    )sql",
     R"sql(
    CREATE TABLE change_counter (
        only_row INTEGER PRIMARY KEY CHECK (only_row = 1),
        value    BIGINT NOT NULL
    );
    INSERT INTO change_counter VALUES (1, 0);
    -- Once per statement that changed a row (the transition table holds
    -- the rows it changed). The counter's row lock orders the changes that
    -- move it; the store's own changes hold its change lock already.
    CREATE FUNCTION koblib_count_rows() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        IF EXISTS (SELECT FROM changed) THEN
            UPDATE change_counter SET value = value + 1;
        END IF;
        RETURN NULL;
    END
    $$;
    -- TRUNCATE has no transition table.
    CREATE FUNCTION koblib_count_truncate() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        UPDATE change_counter SET value = value + 1;
        RETURN NULL;
    END
    $$;
    CREATE TRIGGER procedures_insert_counted AFTER INSERT ON procedures
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER procedures_update_counted AFTER UPDATE ON procedures
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER procedures_delete_counted AFTER DELETE ON procedures
        REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER procedures_truncate_counted AFTER TRUNCATE ON procedures
        FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_truncate();
    CREATE TRIGGER grants_insert_counted AFTER INSERT ON grants
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER grants_update_counted AFTER UPDATE ON grants
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER grants_delete_counted AFTER DELETE ON grants
        REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER grants_truncate_counted AFTER TRUNCATE ON grants
        FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_truncate();
    CREATE TRIGGER procedure_security_insert_counted AFTER INSERT ON procedure_security
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER procedure_security_update_counted AFTER UPDATE ON procedure_security
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER procedure_security_delete_counted AFTER DELETE ON procedure_security
        REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER procedure_security_truncate_counted AFTER TRUNCATE ON procedure_security
        FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_truncate();
    CREATE TRIGGER user_groups_insert_counted AFTER INSERT ON user_groups
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER user_groups_update_counted AFTER UPDATE ON user_groups
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER user_groups_delete_counted AFTER DELETE ON user_groups
        REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER user_groups_truncate_counted AFTER TRUNCATE ON user_groups
        FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_truncate();
    CREATE TRIGGER users_insert_counted AFTER INSERT ON users
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER users_update_counted AFTER UPDATE ON users
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER users_delete_counted AFTER DELETE ON users
        REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER users_truncate_counted AFTER TRUNCATE ON users
        FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_truncate();
    CREATE TRIGGER control_security_insert_counted AFTER INSERT ON control_security
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER control_security_update_counted AFTER UPDATE ON control_security
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER control_security_delete_counted AFTER DELETE ON control_security
        REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER control_security_truncate_counted AFTER TRUNCATE ON control_security
        FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_truncate();
    CREATE TRIGGER companies_insert_counted AFTER INSERT ON companies
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER companies_update_counted AFTER UPDATE ON companies
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER companies_delete_counted AFTER DELETE ON companies
        REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER companies_truncate_counted AFTER TRUNCATE ON companies
        FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_truncate();
    CREATE TRIGGER company_access_insert_counted AFTER INSERT ON company_access
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER company_access_update_counted AFTER UPDATE ON company_access
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER company_access_delete_counted AFTER DELETE ON company_access
        REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER company_access_truncate_counted AFTER TRUNCATE ON company_access
        FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_truncate();
    )sql"},
    // Roles and the desks' functions belong to a server: nothing changes in a file.
    {"SELECT 1;\n", kPgDeskAccess},
    // A file has no one to tell.
    {"SELECT 1;\n", R"sql(
    -- Desks that keep answers hear of each change once it commits. The
    -- payload is the new count, but any role may notify this channel with
    -- anything: a listener takes it as a hint to read the counter, no more.
    CREATE FUNCTION koblib_tell_change() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        PERFORM pg_notify('koblib_change', NEW.value::text);
        RETURN NULL;
    END
    $$;
    CREATE TRIGGER change_counter_told AFTER UPDATE ON change_counter
        FOR EACH ROW EXECUTE FUNCTION koblib_tell_change();
    -- Which user a role answers for decides a desk's answers as much as
    -- its grants do: mapping a role again moves the counter too.
    CREATE TRIGGER koblib_role_users_insert_counted AFTER INSERT ON koblib_role_users
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER koblib_role_users_update_counted AFTER UPDATE ON koblib_role_users
        REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER koblib_role_users_delete_counted AFTER DELETE ON koblib_role_users
        REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_rows();
    CREATE TRIGGER koblib_role_users_truncate_counted AFTER TRUNCATE ON koblib_role_users
        FOR EACH STATEMENT EXECUTE FUNCTION koblib_count_truncate();
    )sql"},
    {R"sql(
    -- Each user's favourite menu rows and last starts, per application: the
    -- user's own, so they stay out of the change counter's list and no
    -- kept answer is dropped for them. `ordinal` orders a user's rows, the
    -- higher the later.
    CREATE TABLE favourites (
        application TEXT NOT NULL,
        user_name   TEXT NOT NULL,
        menu_key    TEXT NOT NULL,
        ordinal     INTEGER NOT NULL,
        PRIMARY KEY (application, user_name, menu_key)
    ) WITHOUT ROWID;
    CREATE TABLE recent_starts (
        application TEXT NOT NULL,
        user_name   TEXT NOT NULL,
        menu_key    TEXT NOT NULL,
        ordinal     INTEGER NOT NULL,
        PRIMARY KEY (application, user_name, menu_key)
    ) WITHOUT ROWID;
    -- Only the last ten starts are kept, so recording one is one statement.
    CREATE TRIGGER recent_starts_kept AFTER INSERT ON recent_starts BEGIN
        DELETE FROM recent_starts
         WHERE application = NEW.application AND user_name = NEW.user_name
           AND menu_key NOT IN (
               SELECT menu_key FROM recent_starts
                WHERE application = NEW.application AND user_name = NEW.user_name
                ORDER BY ordinal DESC, menu_key LIMIT 10);
    END;
    )sql",
     kPgUserLists},
}};

// Runs our own fixed SQL (never outside text).
int execute(sqlite3* db, const std::string& sql) {
    // sqlite3_exec runs the statements of the text one after another and stops at the first that
    // fails, returning its code. Those before it stay done, so a step that broke off halfway is
    // undone only by the ROLLBACK in migrate(). With no callback the row of a SELECT is dropped,
    // which is what lets SELECT 1 serve as an empty step.
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace

int migrate(sqlite3* db, int from) {
    // IMMEDIATE takes the write lock now, not at the first write as a plain BEGIN would. Another
    // process that is writing to the file therefore makes this call wait or fail with SQLITE_BUSY
    // before any step has run, and once it succeeds no one else can write until the end.
    int rc = execute(db, "BEGIN IMMEDIATE");
    // Leaves without a ROLLBACK because this call opened nothing. If BEGIN failed because the
    // connection was already inside a transaction, a ROLLBACK here would throw away that
    // transaction's work.
    if (rc != SQLITE_OK) return rc;
    if (from == 0)
        rc = execute(db, "PRAGMA application_id = " + std::to_string(kStoreApplicationId));
    // From 4, the first round has n = 5 and reads entry 4. The first error ends the loop, as each
    // step counts on the one before. A step that rebuilds a table by copy, drop and rename loses
    // the triggers of the dropped table, so from step 4 on it has to create the counting triggers
    // again, or changes to that table no longer move change_counter.
    for (int n = from + 1; rc == SQLITE_OK && n <= kSchemaVersion; ++n) {
        // The order of statements inside a text matters too. Step 2 fills users from group_members
        // first, so the insert from grants and company_access skips those names and they keep
        // their group. It adds missing codes to user_groups before it fills control_security_v2,
        // whose group_code refers to them. It drops the old grants before the rename, which frees
        // both the table's name and that of the index grants_scope. No table refers to the ones it
        // drops; with foreign keys enforced, dropping user_groups or companies would first delete
        // their rows and cascade into the tables that refer to them.
        rc = execute(db, kMigrations[static_cast<std::size_t>(n - 1)].sqlite);
        // Set after the step's text, so that the number stands for steps that are complete. It too
        // is part of the transaction: an upgrade from 4 writes 5, then 6 and so on, but other
        // connections see 4 until the COMMIT and then the last number, never one in between.
        if (rc == SQLITE_OK) rc = execute(db, "PRAGMA user_version = " + std::to_string(n));
    }
    // COMMIT can fail as well, for instance with SQLITE_BUSY while another connection is still
    // reading, and then the transaction stays open. Its code goes into rc so that the next line
    // ends the transaction in that case too.
    if (rc == SQLITE_OK) rc = execute(db, "COMMIT");
    // After some errors, such as a full disk, SQLite may already have rolled back by itself, and
    // this ROLLBACK then fails for want of a transaction. Its result is dropped so that rc keeps
    // the error that came first. It is also the latest call on the connection, so sqlite3_errmsg
    // no longer describes the step that failed and the caller has the code alone to go by.
    if (rc != SQLITE_OK) execute(db, "ROLLBACK");
    return rc;
}

// Takes n from 1 to kSchemaVersion and does not check it; 0 would read outside the table. The
// pointer is to constant text that lives as long as the program, so it is not to be freed. Nothing
// is run or recorded here: the order of the steps, the transaction and the version reached are the
// caller's to keep. Texts such as step 4's hold many statements, so they need a call that accepts
// several at once, as PQexec does and a prepared statement does not.
const char* postgresqlText(int n) {
    const Migration& m = kMigrations[static_cast<std::size_t>(n - 1)];
    // Step 3 has a null here and gives the SQLite text; step 5 gives kPgDeskAccess, not the SELECT
    // 1 beside it. A step's two texts may also differ in effect. After step 4, an UPDATE that
    // changes three grants moves the counter by 3 in a file but by 1 on a server, so two readings
    // tell whether something changed, not how much. After step 6, that one move on the server also
    // fires change_counter_told, whose notification reaches listeners such as ChangeWatch when the
    // transaction commits.
    return m.postgresql ? m.postgresql : m.sqlite;
}

}  // namespace koblib
