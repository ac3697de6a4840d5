#pragma once

// What a security store does, written once for both backends: the queries
// of the security calls, those of the definition windows and the tools, and
// every change, each as SQL run on a session (SqlSession.h) of an SQLite
// file or a PostgreSQL server. Texts go in and come out as Windows-1252;
// the stores hold UTF-8. Procedure and control names are matched by the
// folded key of Names.h, never by a database collation.
//
// A change of several statements does not open a transaction of its own:
// the store that hands out the operations runs them inside one (see
// StoreBackend::transaction). A name longer than its field matches nothing
// in a query and is refused in a change, never cut.
//
// Not thread-safe, like the session it runs on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Outcome.h"
#include "SqlSession.h"
#include "StoreRows.h"

namespace koblib {

// A company with whether the user asked about may reach it.
struct CompanyReach {
    Company company;
    bool own = false;       // the user's own access
    bool everyone = false;  // every user's access
};

// The SQL of the operations a desk of a server store runs through the
// store's functions instead of on its tables; each takes the values the
// table's text takes, in the same order, and gives back rows of the same
// shape.
struct ReadTexts {
    std::string grant;         // $1 application, $2 user, $3 procedure key
    std::string secured;       // $1 application, $2 procedure key
    std::string control;       // $1 application, $2 group, $3 procedure key, $4 control key
    std::string group;         // $1 user
    std::string record;        // $1 application, $2 key, $3 name, $4 module, $5 underscore name
    std::string groups;        // none
    std::string controlRules;  // $1 application, $2 procedure key
    std::string companyReach;  // $1 user
    // A user's own lists: $1 application, $2 user, and $3 key for a change.
    std::string favourites;
    std::string addFavourite;
    std::string removeFavourite;
    std::string recentStarts;
    std::string recordStart;
};

class StoreOperations {
  public:
    // The texts on the store's tables, which every store but a desk's uses.
    static const ReadTexts& tableTexts();

    explicit StoreOperations(SqlSession& session, const ReadTexts& texts = tableTexts())
        : session_(session), texts_(texts) {}

    // The SQL of the security calls' queries, for tests that read their plans.
    static std::vector<std::string> securityQueriesForTesting();

    // The security calls' queries.
    //
    // The rights of the user: the union of the grants that apply to the
    // user, to the user's group and to everyone. Of one grantee's grants only
    // the most specific applies: one naming the procedure beats one for
    // every procedure, then one naming the application beats one for every
    // application. No value when no grant applies.
    Outcome<std::optional<Rights>> grantFor(std::string_view procedure,
                                            std::string_view application, std::string_view user);
    Outcome<bool> securityDefined(std::string_view procedure, std::string_view application);
    // The two characters stored for the control, if any.
    Outcome<std::optional<std::string>> controlSetting(std::string_view group,
                                                       std::string_view control,
                                                       std::string_view procedure,
                                                       std::string_view application);
    // The group the user belongs to, if any.
    Outcome<std::optional<std::string>> groupOf(std::string_view user);

    // Queries of the definition windows and the tools.
    Outcome<std::vector<Group>> groups();
    // Every control rule of one procedure in one application, by group and control.
    Outcome<std::vector<ControlRule>> controlRules(std::string_view procedure,
                                                   std::string_view application);
    // Every company, with whether the user may reach it.
    Outcome<std::vector<CompanyReach>> companyReach(std::string_view user);
    // Everything, for listing, export and copies.
    Outcome<StoreContents> contents();
    // The store's change counter: every change to its security data moves
    // it, in the change's transaction; the same number read again means
    // the same store.
    Outcome<std::int64_t> changeCount();

    // Changes.
    //
    // Records a procedure once; recording it again changes nothing. One
    // statement: it needs no transaction around it.
    Outcome<Done> recordProcedure(std::string_view procedure, std::string_view module,
                                  std::string_view application, std::string_view underscoreName);
    // Adds a group, or gives an existing one the new description.
    Outcome<Done> addGroup(std::string_view code, std::string_view description);
    // Removes a group with its grants and control settings; refused while
    // users belong to it.
    Outcome<Done> removeGroup(std::string_view code);
    // Adds a user, in a group that must exist, or in none.
    Outcome<Done> addUser(std::string_view name, const std::optional<std::string>& group);
    // Removes a user with the user's grants, company access, favourites and
    // recent starts.
    Outcome<Done> removeUser(std::string_view name);
    // Puts an existing user in a group that must exist, or in none; a user
    // belongs to one group at most.
    Outcome<Done> setUserGroup(std::string_view name, const std::optional<std::string>& group);
    // Adds a grant, or replaces the rights of the one of the same scope. A
    // grant to a user or a group needs that user or group.
    Outcome<Done> grant(const GrantScope& scope, Rights rights);
    // Removes the grant of exactly that scope; refused when there is none.
    Outcome<Done> revoke(const GrantScope& scope);
    Outcome<Done> setProcedureSecurity(std::string_view procedure, std::string_view application,
                                       bool defined);
    // Stores a control's setting for a group that must exist; Unrestricted
    // removes it.
    Outcome<Done> setControl(std::string_view group, std::string_view control,
                             std::string_view procedure, std::string_view application,
                             ControlSetting setting);
    // Stores any two characters as the control's setting (an import of a
    // store written elsewhere keeps what it says).
    Outcome<Done> setControlText(std::string_view group, std::string_view control,
                                 std::string_view procedure, std::string_view application,
                                 std::string_view setting);
    Outcome<Done> addCompany(std::string_view code, std::string_view name);
    Outcome<Done> removeCompany(std::string_view code);
    // No user: every user may reach the company.
    Outcome<Done> allowCompany(const std::optional<std::string>& user, std::string_view code);
    Outcome<Done> denyCompany(const std::optional<std::string>& user, std::string_view code);
    // Removes every row: what an import starts from.
    Outcome<Done> removeEverything();

    // A user's own lists of menu keys in one application, which are no
    // one's rights: they move no change counter. Each is one statement. A
    // user or application name that cannot be stored, or a key that is
    // empty or longer than 128 characters, is refused, in a query too.
    //
    // The favourites, oldest first.
    Outcome<std::vector<std::string>> favourites(std::string_view application,
                                                 std::string_view user);
    // Adds a favourite last; one already there stays where it is.
    Outcome<Done> addFavourite(std::string_view application, std::string_view user,
                               std::string_view key);
    // Removes a favourite; removing one that is not there changes nothing.
    Outcome<Done> removeFavourite(std::string_view application, std::string_view user,
                                  std::string_view key);
    // The last ten started, the last first, each once.
    Outcome<std::vector<std::string>> recentStarts(std::string_view application,
                                                   std::string_view user);
    // Puts the key first among the starts, once, and forgets the eleventh.
    Outcome<Done> recordStart(std::string_view application, std::string_view user,
                              std::string_view key);

  private:
    Outcome<std::vector<SqlRow>> query(const std::string& sql, const std::vector<SqlValue>& values,
                                       std::string_view doing);
    Outcome<Done> run(const std::string& sql, const std::vector<SqlValue>& values,
                      std::string_view doing);
    // Runs the change and refuses it, saying why, when it touched no row.
    Outcome<Done> runChangingOne(const std::string& sql, const std::vector<SqlValue>& values,
                                 std::string_view doing, std::string refusedWhy);
    // The first cell of the query's first row, or no value when it gave none.
    Outcome<std::optional<std::string>> first(const std::string& sql,
                                              const std::vector<SqlValue>& values,
                                              std::string_view doing);
    // Refused, naming `what` and the key, when the query finds no row.
    Outcome<Done> needRow(const std::string& sql, const std::string& key, std::string_view what,
                          std::string_view doing);
    Outcome<Done> needGroup(std::string_view code);
    Outcome<Done> needUser(std::string_view name);
    Outcome<Done> needCompany(std::string_view code);
    // The keys one of the user's lists gives, after checking the names.
    Outcome<std::vector<std::string>> keysOf(const std::string& sql, std::string_view application,
                                             std::string_view user, std::string_view doing);
    // One change to one of the user's lists, after checking the names.
    Outcome<Done> changeList(const std::string& sql, std::string_view application,
                             std::string_view user, std::string_view key, std::string_view doing);

    SqlSession& session_;
    const ReadTexts& texts_;
};

}  // namespace koblib
