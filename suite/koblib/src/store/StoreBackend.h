#pragma once

// A security store of either backend (SqliteStore.h for an SQLite file, PgStore.h
// for a PostgreSQL server), as the security calls, KOBLIB's windows and the
// administration tool use it. Every operation is StoreOperations', run on a
// connection of the store: one query or change on its own, several reads at
// one moment, or several changes as one transaction. Whether calls may come
// from several threads at once is the backend's to say.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Outcome.h"
#include "StoreOperations.h"
#include "StoreRows.h"

namespace koblib {

// What a store's server confirmed lately: its change counter, as read on
// one listening connection (each connection has an epoch of its own, so an
// answer kept before a reconnection is never taken as confirmed after it).
struct Confirmation {
    std::uint64_t epoch = 0;
    std::int64_t count = 0;
    bool operator==(const Confirmation&) const = default;
};

class StoreBackend {
  public:
    virtual ~StoreBackend() = default;

    // How `work` runs on the store.
    enum class Access : std::uint8_t {
        Single,    // one statement, on its own
        Reading,   // reads that all see one moment of the store
        Changing,  // one transaction that no other change interleaves with:
                   // all of it is kept, or, when it or the commit fails, none
    };
    virtual Outcome<Done> use(Access access,
                              const std::function<Outcome<Done>(StoreOperations&)>& work) = 0;
    // True when changes are refused because the store can only be read.
    virtual bool readOnly() const = 0;
    // The suite user the server says this connection answers for; none on
    // a file store, whose user is whoever the host says.
    virtual Outcome<std::optional<std::string>> serverUser() {
        return std::optional<std::string>{};
    }

    // The counter as the server confirmed it within the heartbeat, when the
    // store is watched for changes; none while nothing is confirmed, and
    // always none for a store that is not watched.
    virtual std::optional<Confirmation> confirmation() const { return std::nullopt; }

    // `work` with what it gives back.
    template <class T, class Work>
    Outcome<T> use(Access access, Work&& work) {
        std::optional<Outcome<T>> result;
        const auto done = use(access, [&](StoreOperations& operations) -> Outcome<Done> {
            result.emplace(work(operations));
            if (!result->ok()) return result->failure();
            return Done{};
        });
        if (!done.ok()) return done.failure();
        return std::move(*result);
    }

    // Several changes as one: all of them, or none.
    Outcome<Done> transaction(const std::function<Outcome<Done>(StoreOperations&)>& changes) {
        return use(Access::Changing, changes);
    }

    // The security calls' queries (see StoreOperations.h).
    Outcome<std::optional<Rights>> grantFor(std::string_view procedure,
                                            std::string_view application, std::string_view user) {
        return use<std::optional<Rights>>(Access::Single, [&](StoreOperations& o) {
            return o.grantFor(procedure, application, user);
        });
    }
    Outcome<bool> securityDefined(std::string_view procedure, std::string_view application) {
        return use<bool>(Access::Single, [&](StoreOperations& o) {
            return o.securityDefined(procedure, application);
        });
    }
    Outcome<std::optional<std::string>> controlSetting(std::string_view group,
                                                       std::string_view control,
                                                       std::string_view procedure,
                                                       std::string_view application) {
        return use<std::optional<std::string>>(Access::Single, [&](StoreOperations& o) {
            return o.controlSetting(group, control, procedure, application);
        });
    }
    Outcome<std::optional<std::string>> groupOf(std::string_view user) {
        return use<std::optional<std::string>>(Access::Single,
                                               [&](StoreOperations& o) { return o.groupOf(user); });
    }
    Outcome<Done> recordProcedure(std::string_view procedure, std::string_view module,
                                  std::string_view application, std::string_view underscoreName) {
        return use(Access::Single, [&](StoreOperations& o) {
            return o.recordProcedure(procedure, module, application, underscoreName);
        });
    }

    // A user's own lists (see StoreOperations.h), each one statement: a
    // desk of a server store may make these changes, through its functions.
    Outcome<std::vector<std::string>> favourites(std::string_view application,
                                                 std::string_view user) {
        return use<std::vector<std::string>>(
            Access::Single, [&](StoreOperations& o) { return o.favourites(application, user); });
    }
    Outcome<Done> setFavourite(std::string_view application, std::string_view user,
                               std::string_view key, bool favourite) {
        return use(Access::Single, [&](StoreOperations& o) {
            return favourite ? o.addFavourite(application, user, key)
                             : o.removeFavourite(application, user, key);
        });
    }
    Outcome<std::vector<std::string>> recentStarts(std::string_view application,
                                                   std::string_view user) {
        return use<std::vector<std::string>>(
            Access::Single, [&](StoreOperations& o) { return o.recentStarts(application, user); });
    }
    Outcome<Done> recordStart(std::string_view application, std::string_view user,
                              std::string_view key) {
        return use(Access::Single,
                   [&](StoreOperations& o) { return o.recordStart(application, user, key); });
    }

    // The windows' and the tools' queries, each read at one moment.
    Outcome<std::vector<Group>> groups() {
        return use<std::vector<Group>>(Access::Reading,
                                       [](StoreOperations& o) { return o.groups(); });
    }
    Outcome<std::vector<ControlRule>> controlRules(std::string_view procedure,
                                                   std::string_view application) {
        return use<std::vector<ControlRule>>(Access::Reading, [&](StoreOperations& o) {
            return o.controlRules(procedure, application);
        });
    }
    Outcome<std::vector<CompanyReach>> companyReach(std::string_view user) {
        return use<std::vector<CompanyReach>>(
            Access::Reading, [&](StoreOperations& o) { return o.companyReach(user); });
    }
    Outcome<StoreContents> contents() {
        return use<StoreContents>(Access::Reading, [](StoreOperations& o) { return o.contents(); });
    }
    Outcome<std::int64_t> changeCount() {
        return use<std::int64_t>(Access::Single,
                                 [](StoreOperations& o) { return o.changeCount(); });
    }

    // Changes, each its own transaction.
    Outcome<Done> addGroup(std::string_view code, std::string_view description) {
        return transaction([&](StoreOperations& o) { return o.addGroup(code, description); });
    }
    Outcome<Done> removeGroup(std::string_view code) {
        return transaction([&](StoreOperations& o) { return o.removeGroup(code); });
    }
    Outcome<Done> addUser(std::string_view name, const std::optional<std::string>& group) {
        return transaction([&](StoreOperations& o) { return o.addUser(name, group); });
    }
    Outcome<Done> removeUser(std::string_view name) {
        return transaction([&](StoreOperations& o) { return o.removeUser(name); });
    }
    Outcome<Done> setUserGroup(std::string_view name, const std::optional<std::string>& group) {
        return transaction([&](StoreOperations& o) { return o.setUserGroup(name, group); });
    }
    Outcome<Done> grant(const GrantScope& scope, Rights rights) {
        return transaction([&](StoreOperations& o) { return o.grant(scope, rights); });
    }
    Outcome<Done> revoke(const GrantScope& scope) {
        return transaction([&](StoreOperations& o) { return o.revoke(scope); });
    }
    Outcome<Done> setProcedureSecurity(std::string_view procedure, std::string_view application,
                                       bool defined) {
        return transaction([&](StoreOperations& o) {
            return o.setProcedureSecurity(procedure, application, defined);
        });
    }
    Outcome<Done> setControl(std::string_view group, std::string_view control,
                             std::string_view procedure, std::string_view application,
                             ControlSetting setting) {
        return transaction([&](StoreOperations& o) {
            return o.setControl(group, control, procedure, application, setting);
        });
    }
    Outcome<Done> setControlText(std::string_view group, std::string_view control,
                                 std::string_view procedure, std::string_view application,
                                 std::string_view setting) {
        return transaction([&](StoreOperations& o) {
            return o.setControlText(group, control, procedure, application, setting);
        });
    }
    Outcome<Done> addCompany(std::string_view code, std::string_view name) {
        return transaction([&](StoreOperations& o) { return o.addCompany(code, name); });
    }
    Outcome<Done> removeCompany(std::string_view code) {
        return transaction([&](StoreOperations& o) { return o.removeCompany(code); });
    }
    Outcome<Done> allowCompany(const std::optional<std::string>& user, std::string_view code) {
        return transaction([&](StoreOperations& o) { return o.allowCompany(user, code); });
    }
    Outcome<Done> denyCompany(const std::optional<std::string>& user, std::string_view code) {
        return transaction([&](StoreOperations& o) { return o.denyCompany(user, code); });
    }
};

}  // namespace koblib
