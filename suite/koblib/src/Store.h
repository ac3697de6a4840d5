#pragma once

// The security store: one SQLite file holding the procedures known, users
// and their groups, grants, where procedure security is defined, control
// settings and companies. Texts go in and come out as Windows-1252; the file
// holds UTF-8. Procedure and control names are stored as given and matched
// by a folded key the store computes itself (see Names.h), never by a
// database collation. Every value is bound to a prepared statement, never
// written into SQL.
//
// The schema is versioned: the file's user_version is the number of the last
// migration applied, and its application_id marks it as ours. A file of a
// newer version, of another program, or that fails its checks is refused.
// The file is kept in WAL mode, and every wait for a lock another program
// holds lasts up to the busy timeout, so a host and the administration tool
// can use one store at once. A change of several statements is one
// transaction that takes the write lock first, so two writers at once
// both see their change kept.
//
// A file this process can only read opens read-only: queries answer, and
// every change fails with FailureKind::ReadOnly. A name longer than its
// field (Names.h) is refused with FailureKind::Refused, never cut.
//
// Not thread-safe: one thread at a time uses a Store (Security guards it).
// The library, the tests and the administration tool all go through it.

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Migrations.h"
#include "Names.h"
#include "Outcome.h"
#include "SecurityQueries.h"
#include "Statement.h"
#include "StoreRows.h"

namespace koblib {

enum class Opening : std::uint8_t {
    MustExist,        // a missing file is a failure, and nothing is created
    CreateIfMissing,  // a missing file is created with the demo defaults
};

enum class Contents : std::uint8_t {
    Empty,         // the schema only
    DemoDefaults,  // every user may run everything; no procedure or control security
};

// A company with whether the user asked about may reach it.
struct CompanyReach {
    Company company;
    bool own = false;       // the user's own access
    bool everyone = false;  // every user's access
};

class Store final : public SecurityQueries {
  public:
    static constexpr int kSchemaVersion = koblib::kSchemaVersion;
    static constexpr std::int32_t kApplicationId = kStoreApplicationId;

    // Opens and checks the store at `path`, bringing an older schema up to date.
    static Outcome<std::unique_ptr<Store>> open(const std::string& path, Opening opening,
                                                int busyTimeoutMs);
    // Creates a new store at `path`, which must not exist yet. The file appears
    // whole (written aside, then linked into place) and only its owner may
    // read it. Missing parent folders are created.
    static Outcome<Done> create(const std::string& path, Contents contents);

    ~Store() override;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }
    // A failure when the file at the path is no longer the file opened.
    std::optional<Failure> checkFile() const;

    // The queries of the security calls: each is one prepared statement run
    // once, on indexes. A name too long for its field matches nothing.
    //
    // The rights of the user: the union of the grants that apply to the
    // user, to the user's group and to everyone. Of one grantee's grants only
    // the most specific applies: one naming the procedure beats one for
    // every procedure, then one naming the application beats one for every
    // application. No value when no grant applies.
    Outcome<std::optional<Rights>> grantFor(std::string_view procedure,
                                            std::string_view application,
                                            std::string_view user) override;
    Outcome<bool> securityDefined(std::string_view procedure,
                                  std::string_view application) override;
    // The two characters stored for the control, if any.
    Outcome<std::optional<std::string>> controlSetting(std::string_view group,
                                                       std::string_view control,
                                                       std::string_view procedure,
                                                       std::string_view application) override;
    // The group the user belongs to, if any.
    Outcome<std::optional<std::string>> groupOf(std::string_view user) override;

    // Queries of the definition windows and the tools.
    Outcome<std::vector<Group>> groups();
    // Every control rule of one procedure in one application, by group and control.
    Outcome<std::vector<ControlRule>> controlRules(std::string_view procedure,
                                                   std::string_view application);
    // Every company, with whether the user may reach it.
    Outcome<std::vector<CompanyReach>> companyReach(std::string_view user);
    // Everything, for listing and export.
    Outcome<StoreContents> contents();

    // Changes. Each is atomic; run several as one with transaction().
    //
    // Records a procedure once; recording it again changes nothing.
    Outcome<Done> recordProcedure(std::string_view procedure, std::string_view module,
                                  std::string_view application,
                                  std::string_view underscoreName) override;
    // Adds a group, or gives an existing one the new description.
    Outcome<Done> addGroup(std::string_view code, std::string_view description);
    // Removes a group with its grants and control settings; refused while
    // users belong to it.
    Outcome<Done> removeGroup(std::string_view code);
    // Adds a user, in a group that must exist, or in none.
    Outcome<Done> addUser(std::string_view name, const std::optional<std::string>& group);
    // Removes a user with the user's grants and company access.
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
    // Removes every row: what an import starts from, inside its transaction.
    Outcome<Done> removeEverything();

    // The query plan of each security call's query, one text per query with
    // a line per step, for tests that check they search indexes.
    std::vector<std::string> queryPlansForTesting();

    // Runs `changes` as one transaction that holds the write lock from its
    // start: all of it is kept, or, when it or the commit fails, none.
    Outcome<Done> transaction(const std::function<Outcome<Done>()>& changes);

  private:
    Store(std::string path, sqlite3* db);
    Outcome<Done> check();
    Outcome<Done> prepareQueries();
    Outcome<Done> run(Statement& statement, std::string_view doing);
    // Prepares a change's statement; a failure when it cannot or the store is read-only.
    Outcome<Done> prepareChange(Statement& statement, std::string_view sql, std::string_view doing);
    // Runs the change and refuses it when it touched no row.
    Outcome<Done> runChangingOne(Statement& statement, std::string_view doing,
                                 std::string refusedWhy);
    Outcome<bool> exists(std::string_view sql, std::string_view value, std::string_view doing);
    // Refused, naming `what` and the key, when the query finds no row.
    Outcome<Done> needRow(std::string_view sql, const std::string& key, std::string_view what,
                          std::string_view doing);
    Outcome<Done> needGroup(std::string_view code);
    Outcome<Done> needUser(std::string_view name);
    Outcome<Done> needCompany(std::string_view code);
    Outcome<Done> checkNames(
        std::initializer_list<std::pair<NameKind, std::string_view>> names) const;
    Failure failure(int code, std::string_view doing) const;
    Failure refused(std::string reason) const;

    std::string path_;
    sqlite3* db_;
    bool readOnly_ = false;
    bool opening_ = false;  // checking the file, before any query or change
    int transactionDepth_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    Statement grantQuery_;
    Statement securityQuery_;
    Statement controlQuery_;
    Statement groupQuery_;
    Statement recordStatement_;
};

}  // namespace koblib
