#pragma once

// The security store on a PostgreSQL server, for an office that shares one:
// the same schema and the same answers as the SQLite file (Store.h), through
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
#include "SecurityQueries.h"
#include "StoreRows.h"

namespace koblib {

struct ServerSettings {
    ServerTimeouts timeouts;
    int poolSize = 4;
    std::chrono::milliseconds backOff = std::chrono::seconds(1);
};

class PgStore final : public SecurityQueries {
  public:
    // Checks the store at `uri`, bringing an older schema up to date.
    static Outcome<std::unique_ptr<PgStore>> open(const std::string& uri,
                                                  const ServerSettings& settings);
    // Makes an empty store in a database that holds none yet.
    static Outcome<Done> create(const std::string& uri, const ServerTimeouts& timeouts);

    // The queries of the security calls, answered as Store's are.
    Outcome<std::optional<Rights>> grantFor(std::string_view procedure,
                                            std::string_view application,
                                            std::string_view user) override;
    Outcome<bool> securityDefined(std::string_view procedure,
                                  std::string_view application) override;
    Outcome<std::optional<std::string>> controlSetting(std::string_view group,
                                                       std::string_view control,
                                                       std::string_view procedure,
                                                       std::string_view application) override;
    Outcome<std::optional<std::string>> groupOf(std::string_view user) override;
    Outcome<Done> recordProcedure(std::string_view procedure, std::string_view module,
                                  std::string_view application,
                                  std::string_view underscoreName) override;

    // Everything, in the order Store::contents gives, read at one moment.
    Outcome<StoreContents> contents();
    // Writes everything another store holds into this one, which must hold
    // nothing yet: all of it in one transaction, or, on any failure, none.
    Outcome<Done> copyIn(const StoreContents& contents);
    // Replaces everything this store holds with `contents`, as one change.
    Outcome<Done> replaceWith(const StoreContents& contents);
    // One change of any kind, as one transaction that no other change
    // interleaves with: `changed` is given what the store holds and gives
    // back what it is to hold, with what it did for a person. Readers see
    // the store before or after, never between. It rewrites every row, so
    // it is for the administration tool, not for the security calls.
    Outcome<std::string> change(
        const std::function<Outcome<std::pair<StoreContents, std::string>>(const StoreContents&)>&
            changed);

  private:
    PgStore(const std::string& uri, const ServerSettings& settings);
    Outcome<Done> write(const StoreContents& contents, bool replacing);
    // One query's first row's first column, or no value when it gave no row.
    Outcome<std::optional<std::string>> first(const std::string& sql,
                                              const std::vector<PgValue>& values,
                                              std::string_view doing);

    PgPool pool_;
};

}  // namespace koblib
