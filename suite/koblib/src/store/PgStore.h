#pragma once

// The security store on a PostgreSQL server, for an office that shares one:
// the same schema and the same answers as the SQLite file (SqliteStore.h), through
// a pool of connections (PgPool.h). Texts go in and come out as
// Windows-1252; the server holds UTF-8. Names are matched by the folded key
// KOBLIB computes itself (Names.h), never by a database collation, and are
// always parameters of statements prepared once per connection.
//
// The store's mark and schema version are in its table koblib_store. A
// database without it is not a store; one of a newer version is refused;
// an older one is brought up to date when opened. Every call asks the
// server: nothing is cached, so a change made on another desk is what the
// next call answers.
//
// Thread-safe: every call may come from any thread; each takes a connection
// of the pool for itself.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Outcome.h"
#include "PgPool.h"
#include "ServerSettings.h"
#include "StoreBackend.h"

namespace koblib {

class PgStore final : public StoreBackend {
  public:
    // Checks the store at `uri`, bringing an older schema up to date.
    static Outcome<std::unique_ptr<PgStore>> open(const std::string& uri,
                                                  const ServerSettings& settings);
    // Makes an empty store in a database that holds none yet.
    static Outcome<Done> create(const std::string& uri, const ServerTimeouts& timeouts);

    // Each access takes a connection of the pool for itself.
    Outcome<Done> use(Access access,
                      const std::function<Outcome<Done>(StoreOperations&)>& work) override;
    using StoreBackend::use;
    bool readOnly() const override { return false; }

  private:
    PgStore(const std::string& uri, const ServerSettings& settings);

    PgPool pool_;
};

}  // namespace koblib
