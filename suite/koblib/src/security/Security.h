#pragma once

// The answers behind KOBLIB's exported calls. It opens its store lazily on
// the first call and checks at every call that the file is still the one it
// opened; when the store cannot be opened, read or trusted it answers as if
// everything were refused (fail closed), says why once per reason on
// standard error and in the journal, and tries again on the next call. The
// per-user default store is made as a demo on the first run only
// (DemoStore.h), and said so.
//
// A store setting that is a postgresql:// URI makes the exported calls ask
// that server, through a pool that recovers by itself once the server is
// back; after a failure to open it, the calls within the back-off answer
// closed without asking. KOBLIB's own windows work on either backend.
//
// On a server store the exported calls' answers are kept (KeptAnswers.h)
// unless the settings turn that off: a kept answer is given again only while
// the store's watch confirms that nothing changed since it was read, and a
// kept O_VERIFI sets KVOR's rights as the server's answer did. While
// nothing is confirmed every call asks the server, and fails closed as ever.
// A change made through the windows drops what is kept, so that the
// process's own change is its next answer; recording a procedure changes
// no answer that is kept.
// A file store is asked every time.
//
// Every call writes one journal line with the exported name, the arguments
// and the answer; every change made through the windows writes one too. All
// calls are thread-safe: one mutex, held through a call on a file store's
// one connection, and let go while a server store's pool answers.
//
// Besides the exported calls it answers KOBLIB's own windows. Those calls
// leave KVOR's globals alone: a menu on another thread may be reading the
// four rights between its O_VERIFI and its use of them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "KeptAnswers.h"
#include "ServerStores.h"
#include "Settings.h"
#include "SqliteStore.h"

namespace koblib {

// What the security definition window shows for one procedure.
struct Definition {
    bool secured = false;          // what LEERSPR answers
    bool readOnly = false;         // the store can only be read
    bool mayChange = false;        // the user's grant for KOB045 carries the change right
    std::int64_t changeCount = 0;  // the store's change counter, read with the rest
    std::vector<Group> groups;
    std::vector<ControlRule> rules;  // of this procedure, every group
};

// One control's new setting for one group, and the one the window showed.
struct ControlChange {
    std::string group;
    std::string control;
    ControlSetting setting = ControlSetting::Unrestricted;
    ControlSetting shown = ControlSetting::Unrestricted;
};

// What a person changed in the definition window since it read the store.
struct DefinitionChanges {
    std::optional<bool> secured;  // the switch, when the person moved it
    std::vector<ControlChange> controls;
    std::int64_t readAt = 0;  // Definition::changeCount of the reading shown
};

enum class DefinitionSave : std::uint8_t {
    Saved,
    // Another program gave a control changed here a third setting since the
    // window read the store: nothing was written.
    Conflict,
};

// The companies window's list for one user.
struct CompanyList {
    bool readOnly = false;
    std::vector<CompanyReach> companies;
};

class Security {
  public:
    explicit Security(Settings settings);
    ~Security();
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;

    // O_VERIFI: non-zero when the user may run the procedure. Sets the four
    // rights in KVOR from the grant, or clears them when it refuses.
    std::uint8_t verify(std::string_view procedure, std::string_view application,
                        std::string_view user);
    // LEERSPR: "1" when security is defined for the procedure, else "0".
    std::string procedureSecurity(std::string_view procedure, std::string_view application);
    // LEERSCC: the two stored characters, or "  " when none are stored.
    // `option` is journalled and changes nothing.
    std::string controlSecurity(std::string_view group, std::string_view control,
                                std::string_view procedure, std::string_view application,
                                int option);
    // O_TRAERTF.
    void record(std::string_view procedure, std::string_view module, std::string_view application,
                std::string_view underscoreName);
    // KOBLIB_ServerUser: on a server store, the suite user the server's
    // authenticated role answers for; none on a file store, or when the
    // server names no one or cannot be asked.
    std::optional<std::string> serverUser();
    // The user's group, 4 characters blank-padded; none when the store knows
    // no group for the user or fails.
    std::optional<std::string> userGroup(std::string_view user);

    // A user's own lists, asked every time: they are no one's rights and
    // move no change counter, so nothing about them is kept. On a server
    // store a desk reaches only its own user's. Each journals its call,
    // with the reason when a name was refused, which standard error gets too.
    //
    // KOBLIB_Favourites and KOBLIB_RecentStarts: the keys, none when the
    // store could not answer or a name was refused.
    std::optional<std::vector<std::string>> favourites(std::string_view application,
                                                       std::string_view user);
    std::optional<std::vector<std::string>> recentStarts(std::string_view application,
                                                         std::string_view user);
    // KOBLIB_SetFavourite and KOBLIB_RecordStart: true when the store took it.
    bool setFavourite(std::string_view application, std::string_view user, std::string_view key,
                      bool favourite);
    bool recordStart(std::string_view application, std::string_view user, std::string_view key);

    // The store's change counter as the server last confirmed it to the
    // kept answers; none when nothing is kept or nothing is confirmed.
    std::optional<std::int64_t> confirmedChangeCount();

    // KOBLIB's own windows. A failure says why in a line for a person.
    //
    // The user's rights for the procedure, without touching KVOR.
    Outcome<std::optional<Rights>> rightsOf(std::string_view procedure,
                                            std::string_view application, std::string_view user);
    // The definition as `user` sees it in KOB045's window.
    Outcome<Definition> definition(std::string_view procedure, std::string_view application,
                                   std::string_view user);
    // Writes what the person changed, and nothing else, as one change: all
    // of it or nothing. Refused unless the user's grant for KOB045 carries
    // the change right. When the store changed since the window read it,
    // a control another program set to neither the setting shown nor the
    // one chosen is a conflict, which writes nothing unless `overwrite`.
    Outcome<DefinitionSave> saveDefinition(std::string_view procedure, std::string_view application,
                                           std::string_view user, const DefinitionChanges& changes,
                                           bool overwrite);
    Outcome<CompanyList> companies(std::string_view user);
    // Gives or takes the user's own access to each company named, as one
    // change. Refused unless the user's grant for KOB070 carries the change
    // right.
    Outcome<Done> setCompanyAccess(std::string_view user, std::string_view application,
                                   const std::vector<std::pair<std::string, bool>>& access);

  private:
    // Runs a query on the store, of either backend; the failure, when the
    // store failed, after saying why. Called with `lock` holding mutex_,
    // which it lets go while a server answers and holds again after.
    template <class T>
    Outcome<T> ask(std::unique_lock<std::mutex>& lock,
                   const std::function<Outcome<T>(StoreBackend&)>& query);
    // As ask, answering from `kept` under `key` while the server confirms
    // what is kept, and keeping a new answer when nothing moved meanwhile.
    template <class T>
    Outcome<T> askKept(std::unique_lock<std::mutex>& lock, KeptAnswers::Answers<T>& kept,
                       const std::string& key,
                       const std::function<Outcome<T>(StoreBackend&)>& query);
    // One of the user's lists, journalled as `call`.
    std::optional<std::vector<std::string>> userList(
        std::string_view call, std::string_view application, std::string_view user,
        const std::function<Outcome<std::vector<std::string>>(StoreBackend&)>& query);
    // A refused call's reason, for its journal line, said on standard error
    // too; empty when the call was not refused.
    static std::string refusalOf(const Failure& failure);
    // The store, open and still the same file, or why not (said already).
    // Called with mutex_ held.
    Outcome<SqliteStore*> usableStore();
    // The server store, open, or why not (said already). Called with mutex_ held.
    Outcome<StoreBackend*> usableServer();
    // Drops the connection unless the failure passes, and says why once.
    void failed(const Failure& failure);
    void say(const std::string& reason);
    // Tells the person something that is no problem, on standard error and in the journal.
    void announce(const std::string& notice);

    const Settings settings_;
    std::mutex mutex_;
    std::unique_ptr<SqliteStore> store_;
    // SQLite's log of a store found replaced while it was open.
    struct Replaced {
        SqliteStore::FileIdentity file, log;
    };
    std::optional<Replaced> replaced_;
    std::shared_ptr<StoreBackend> server_;
    KeptAnswers kept_;
    std::optional<Failure> serverFailure_;  // why the server could not be opened, lately
    std::chrono::steady_clock::time_point serverFailedAt_;
    bool openedOnce_ = false;
    bool settingsSaid_ = false;
    std::set<std::string> said_;
};

}  // namespace koblib
