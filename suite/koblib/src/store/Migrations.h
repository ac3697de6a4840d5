#pragma once

// The store's schema as a list of migrations. Migration n brings a store
// from version n-1 to n; applied ones never change, so a new need is a new
// migration. Each has a text per dialect where SQLite's and PostgreSQL's
// SQL differ. Not thread-safe: it works on the connection it is given.

#include <sqlite3.h>

#include <cstdint>

namespace koblib {

inline constexpr int kSchemaVersion = 7;
// "KOB1": marks a file as a KOBLIB store.
inline constexpr std::int32_t kStoreApplicationId = 0x4B4F4231;

// Applies the migrations after `from` in one transaction; on any failure
// nothing is applied. Returns an SQLite result code.
int migrate(sqlite3* db, int from);

// The PostgreSQL text of migration n (1 to kSchemaVersion). PostgreSQL's
// texts compare and sort bytes (COLLATE "C"), as SQLite does, so both
// backends order rows alike.
const char* postgresqlText(int n);

}  // namespace koblib
