/*
 * Brings a PostgreSQL store up to kSchemaVersion in a single transaction. Each step runs only
 * while outcome is ok, so the first failure skips the rest and reaches the ROLLBACK.
 */
#include "PgMigrations.h"

#include "Migrations.h"

namespace koblib {

Outcome<Done> migrate(PgSession& connection, int from) {
    constexpr std::string_view doing = "bringing its schema up to date";
    auto outcome = connection.execute("BEGIN", doing);
    // Two programs bringing one store up to date at once take turns.
    if (outcome.ok() && from > 0)
        outcome = connection.execute("LOCK TABLE koblib_store IN EXCLUSIVE MODE", doing);
    // A new store starts at version 0 with its mark, so the loop's UPDATE has a row to change.
    if (outcome.ok() && from == 0) {
        outcome = connection.execute(
            "CREATE TABLE koblib_store (application_id INTEGER NOT NULL,"
            " schema_version INTEGER NOT NULL)",
            doing);
        if (outcome.ok()) {
            auto marked = connection.run("INSERT INTO koblib_store VALUES ($1, 0)",
                                         {std::to_string(kStoreApplicationId)}, doing);
            if (!marked.ok()) outcome = marked.failure();
        }
    }
    // From 5 this runs texts 6 and 7; from 7 it runs none, and the grants below are still renewed.
    for (int n = from + 1; outcome.ok() && n <= kSchemaVersion; ++n) {
        outcome = connection.execute(postgresqlText(n), doing);
        if (!outcome.ok()) break;
        auto numbered = connection.run("UPDATE koblib_store SET schema_version = $1",
                                       {std::to_string(n)}, doing);
        if (!numbered.ok()) outcome = numbered.failure();
    }
    // A migration's new tables and functions are granted as the old ones are.
    if (outcome.ok()) outcome = connection.execute("SELECT koblib_grant_roles()", doing);
    if (outcome.ok()) outcome = connection.execute("COMMIT", doing);
    // The ROLLBACK's own result is dropped, so the caller gets the first failure.
    if (!outcome.ok()) connection.execute("ROLLBACK", doing);
    return outcome;
}

}  // namespace koblib
