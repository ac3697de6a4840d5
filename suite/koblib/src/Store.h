#pragma once

// The security store: one SQLite file holding the procedures known, the
// grants, where security is defined, the control settings, the user groups
// and the companies. Texts go in and come out as Windows-1252; the file
// holds UTF-8. Names (procedures, controls) are matched by a folded key the
// store computes itself (see Names.h), never by a database collation.
//
// The schema is versioned: the file's user_version is the number of the last
// migration applied, and its application_id marks it as ours. A file of a
// newer version, of another program, or that fails its checks is refused.
//
// Not thread-safe: one thread at a time uses a Store (Security guards it).
// Tests and administration tools fill a store through the same class.

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Outcome.h"
#include "Statement.h"

namespace koblib {

struct Rights {
    bool add = false;
    bool change = false;
    bool remove = false;
    bool viewOnly = false;
};

// Who and what a grant is for. No value means every one.
struct GrantScope {
    std::optional<std::string> application;
    std::optional<std::string> user;
    std::optional<std::string> procedure;
};

struct KnownProcedure {
    std::string application;
    std::string name;
    std::string module;
    std::string underscoreName;
};

struct Company {
    std::string code;
    std::string name;
};

enum class Opening : std::uint8_t {
    MustExist,        // a missing file is a failure, and nothing is created
    CreateIfMissing,  // a missing file is created with the demo defaults
};

enum class Contents : std::uint8_t {
    Empty,         // the schema only
    DemoDefaults,  // every user may run everything; no procedure or control security
};

class Store {
  public:
    static constexpr int kSchemaVersion = 1;
    // "KOB1": marks a file as a KOBLIB store.
    static constexpr std::int32_t kApplicationId = 0x4B4F4231;

    // Opens and checks the store at `path`.
    static Outcome<std::unique_ptr<Store>> open(const std::string& path, Opening opening,
                                                int busyTimeoutMs);
    // Creates a new store at `path`, which must not exist yet. The file appears
    // whole (written aside, then linked into place) and only its owner may
    // read it. Missing parent folders are created.
    static Outcome<Done> create(const std::string& path, Contents contents);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A failure when the file at the path is no longer the file opened.
    std::optional<Failure> checkFile() const;

    // The grant that applies, if any. The most specific one wins: a grant
    // naming the procedure beats one for every procedure, then one naming
    // the user, then one naming the application.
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
    // The companies the user may reach, by code.
    Outcome<std::vector<Company>> companiesOf(std::string_view user);
    Outcome<std::vector<KnownProcedure>> knownProcedures();

    // Records a procedure once; recording it again changes nothing.
    Outcome<Done> recordProcedure(std::string_view procedure, std::string_view module,
                                  std::string_view application, std::string_view underscoreName);
    // Adds a grant, or replaces the one of the same scope.
    Outcome<Done> grant(const GrantScope& scope, Rights rights);
    Outcome<Done> defineSecurity(std::string_view procedure, std::string_view application);
    // `setting` must be two characters.
    Outcome<Done> setControl(std::string_view group, std::string_view control,
                             std::string_view procedure, std::string_view application,
                             std::string_view setting);
    Outcome<Done> addGroup(std::string_view code, std::string_view description);
    // Puts the user in the group, out of any other; the group must exist.
    Outcome<Done> putInGroup(std::string_view user, std::string_view group);
    Outcome<Done> addCompany(std::string_view code, std::string_view name);
    // No user: every user may reach the company.
    Outcome<Done> allowCompany(const std::optional<std::string>& user, std::string_view code);

  private:
    Store(std::string path, sqlite3* db);
    Outcome<Done> check();
    Outcome<Done> prepareQueries();
    Outcome<Done> run(Statement& statement, std::string_view doing);
    Failure failure(int code, std::string_view doing) const;

    std::string path_;
    sqlite3* db_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    Statement grantQuery_;
    Statement securityQuery_;
    Statement controlQuery_;
    Statement groupQuery_;
    Statement companiesQuery_;
    Statement recordStatement_;
};

}  // namespace koblib
