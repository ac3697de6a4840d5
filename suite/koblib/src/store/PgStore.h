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
// server; when the settings give a heartbeat, a watch (ChangeWatch.h) tells
// those who keep answers what the server confirmed.
//
// What a store lets a desk do is the server's to say (PgDeskAccess.h): a
// role that cannot read the tables is a desk, whose reads go through the
// store's functions and answer only for the suite user mapped to it, and a
// role that cannot change them is refused by the server, which the failure
// turns into a message naming the administrators' role.
//
// Thread-safe: every call may come from any thread; each takes a connection
// of the pool for itself.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChangeWatch.h"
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
    // True for a role that may not change the store: a desk's.
    bool readOnly() const override { return readOnly_; }
    // The suite user mapped to the role the server authenticated.
    Outcome<std::optional<std::string>> serverUser() override;
    std::optional<Confirmation> confirmation() const override;
    // True for a role that reads through the desks' functions.
    bool desk() const { return desk_; }

    // The administrators' commands on the server's roles, run by the
    // store's owner (setting up needs CREATEROLE, mapping a desk the right
    // to grant the desks' role). `role` is UTF-8, `user` Windows-1252.
    //
    // Makes the store's two group roles when missing, and grants to them.
    Outcome<Done> setUpRoles();
    // The role answers for the user, as a desk unless it may change the store.
    Outcome<Done> mapRole(const std::string& role, std::string_view user);
    // The role answers for no one and is a desk no more.
    Outcome<Done> unmapRole(const std::string& role);
    // The role joins the administrators; a desk's role never does.
    Outcome<Done> makeAdministrator(const std::string& role);

  private:
    PgStore(const std::string& uri, const ServerSettings& settings);
    // What the server lets the connected role do.
    Outcome<Done> learnRole(PgSession& connection);
    Outcome<Done> runRoleCommand(const std::string& sql, const std::vector<SqlValue>& values,
                                 std::string_view doing);
    // A change the server refused for want of privilege, said for a person.
    Failure refusedChange(Failure failure) const;

    const std::string uri_;
    PgPool pool_;
    std::string role_;    // the role the server authenticated
    std::string admins_;  // the administrators' group role
    bool desk_ = false;
    bool readOnly_ = false;
    std::unique_ptr<ChangeWatch> watch_;
};

}  // namespace koblib
