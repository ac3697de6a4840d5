#pragma once

// The store's schema as a list of migrations. Migration n brings a store
// from version n-1 to n; applied ones never change, so a new need is a new
// migration. Each has a text per dialect where SQLite's and PostgreSQL's
// SQL differ. Not thread-safe: it works on the connection it is given.

#include <sqlite3.h>

#include <cstdint>

#include "Outcome.h"
#include "PgConnection.h"

namespace koblib {

inline constexpr int kSchemaVersion = 3;
// "KOB1": marks a file as a KOBLIB store.
inline constexpr std::int32_t kStoreApplicationId = 0x4B4F4231;

// Applies the migrations after `from` in one transaction; on any failure
// nothing is applied. Returns an SQLite result code.
int migrate(sqlite3* db, int from);

// The same on a PostgreSQL store, whose application id and schema version
// are kept in its table koblib_store (made when `from` is 0).
Outcome<Done> migrate(PgConnection& connection, int from);

}  // namespace koblib
