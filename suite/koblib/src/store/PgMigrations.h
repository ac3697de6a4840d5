#pragma once

// The migrations of Migrations.h on a PostgreSQL store, whose application id
// and schema version are kept in its table koblib_store (made when `from`
// is 0). Not thread-safe: it works on the connection it is given.

#include "Outcome.h"
#include "PgSession.h"

namespace koblib {

// Applies the migrations after `from` in one transaction; on any failure
// nothing is applied.
Outcome<Done> migrate(PgSession& connection, int from);

}  // namespace koblib
