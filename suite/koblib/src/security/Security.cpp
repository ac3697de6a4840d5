/*
 * Answers the suite's questions about rights, control settings, groups, companies and favourites
 * from a SQLite file or a server store, and saves changes to them. A question takes mutex_ and
 * goes through ask, or through askKept when its answer may be reused; the store path decides
 * between usableStore and usableServer, which open the store on first need. A failure comes back
 * through failed, which decides what is dropped and what is said, and the methods that return
 * plain values turn it into a closed or empty answer. Changes run inside one store transaction
 * that checks the user's right first and writes the journal lines last.
 */
#include "Security.h"

#include <cstdio>

#include "DemoStore.h"
#include "Names.h"
#include "StoreLocation.h"
#include "kvor.h"
#include "runtime/Journal.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

// The answers of a store that cannot be used.
constexpr std::string_view kClosedProcedureSecurity = "1";
constexpr std::string_view kClosedControlSecurity = "1 ";
constexpr std::string_view kUnrestricted = "  ";

// The grants whose change right lets a user define security, and change
// their own access to companies.
constexpr const char* kDefinitionRight = "KOB045";
constexpr const char* kCompaniesRight = "KOB070";

// Asked inside the changing transaction: a window's disabled controls are
// no guard, and the grant may have gone since the window opened.
Outcome<bool> mayChange(StoreOperations& o, const char* right, std::string_view application,
                        std::string_view user) {
    // No grant at all and a grant without the change right both give false; only a lookup that
    // failed is passed on as a failure.
    const auto grant = o.grantFor(right, application, user);
    if (!grant.ok()) return grant.failure();
    return grant.value() && grant.value()->change;
}

Outcome<bool> mayDefine(StoreOperations& o, std::string_view application, std::string_view user) {
    return mayChange(o, kDefinitionRight, application, user);
}

// True when the store changed since `changes` were read and another program
// gave a control changed there a setting that is neither the one the window
// showed nor the one the person chose. The switch has two values: whatever
// was done to it meanwhile, it is one of those two.
Outcome<bool> conflicting(StoreOperations& o, std::string_view procedure,
                          std::string_view application, const DefinitionChanges& changes) {
    const auto count = o.changeCount();
    if (!count.ok()) return count.failure();
    // An unmoved counter settles the matter without reading a single control.
    if (count.value() == changes.readAt) return false;
    for (const auto& change : changes.controls) {
        const auto stored = o.controlSetting(change.group, change.control, procedure, application);
        if (!stored.ok()) return stored.failure();
        // A control with nothing stored is compared as the setting that settingOf gives for an
        // empty text, so a setting taken away meanwhile counts as a change too.
        const ControlSetting now = settingOf(stored.value().value_or(""));
        // With A shown and B chosen, a stored A is what the person saw and a stored B is already
        // what they want, so both pass; a stored C would be overwritten unseen and is a conflict.
        if (now != change.shown && now != change.setting) return true;
    }
    return false;
}

// A change is committed only once its lines are in the journal, when there
// is one: they are written inside its transaction, and a journal that cannot
// take them undoes it. The journal's own failure is said by its handler.
Failure notJournalled() {
    // The kind is Refused because the store itself did not fail: failed() then leaves it open and
    // the answers kept, and the caller reports the reason.
    return {FailureKind::Refused,
            "koblib: the journal cannot be written, so the change is not made"};
}

// Only Failed stops a change. Every other result passes, so that a run without a journal can still
// save.
bool in(rt::JournalWrite write) {
    return write != rt::JournalWrite::Failed;
}

void setRights(const Rights& rights) {
    KVOR_SetByte(KOB_A_ADI, rights.add);
    KVOR_SetByte(KOB_A_MOD, rights.change);
    KVOR_SetByte(KOB_A_BOR, rights.remove);
    KVOR_SetByte(KOB_A_VERONLY, rights.viewOnly);
}

}  // namespace

// Opens nothing. The first question that needs the store opens it, so a bad path shows up there
// and not here.
Security::Security(Settings settings) : settings_(std::move(settings)) {}

Security::~Security() = default;

void Security::say(const std::string& reason) {
    // insert reports false for a reason already in the set, so a store that stays broken is told
    // of once and not at every question. The whole text is compared: another path or another cause
    // is said anew.
    if (!said_.insert(reason).second) return;
    std::fprintf(stderr, "%s\n", reason.c_str());
    // Reasons are UTF-8 (paths, SQLite's words); the journal takes Windows-1252.
    rt::journal("KOBLIB", {{"problem", rt::fromUtf8(reason)}});
}

// Unlike say, this remembers nothing. It is called only when a demo store was just made, and the
// marker already keeps that from happening again.
void Security::announce(const std::string& notice) {
    std::fprintf(stderr, "%s\n", notice.c_str());
    rt::journal("KOBLIB", {{"notice", rt::fromUtf8(notice)}});
}

// Needs mutex_ held, as it changes kept_, store_, server_ and said_. The kind of failure decides
// how much goes: a refusal drops nothing, a passing failure only the kept answers, Unreachable
// also the SQLite store, and anything else the server store as well.
void Security::failed(const Failure& failure) {
    // A refused change is the caller's to report (a window, the call's
    // journal line); its reason names the caller's texts, so remembering
    // each one said would grow without end.
    if (failure.kind == FailureKind::Refused) return;
    // askKept can answer from here without asking the store, so after a failure nothing read
    // earlier may stand, even when the store itself stays open.
    kept_.clear();
    if (!failure.passing()) store_.reset();
    // A server out of reach is the pool's to try again, after its back-off;
    // any other failure of the store means opening it afresh.
    if (!failure.passing() && failure.kind != FailureKind::Unreachable) server_.reset();
    say(failure.reason);
}

// Gives the open SQLite store, opening it or opening it again when needed. The pointer belongs to
// store_: use it only while mutex_ is held, and not after failed() or a later call here, as either
// may close the store.
Outcome<SqliteStore*> Security::usableStore() {
    // A problem in the settings is said at the first call only, and only when there is a path to
    // go on with. Without a path the same text becomes the reason of the NoLocation failure
    // further down.
    if (!settingsSaid_ && !settings_.problem.empty() && !settings_.storePath.empty())
        say(settings_.problem);
    settingsSaid_ = true;
    if (store_) {
        bool changedInPlace = false;
        // Checked before each use, because an open file handle goes on reading the old file after
        // another one has been put at its path.
        if (auto changed = store_->checkFile(&changedInPlace)) {
            // Must come before failed(), which may close the store that the identity and the log
            // are read from. The next call compares both with the files lying beside the new
            // store.
            if (changed->kind == FailureKind::Replaced && store_->logAtOpening())
                replaced_ = Replaced{store_->identity(), *store_->logAtOpening()};
            failed(*changed);
            return std::move(*changed);
        }
        // SQLite's own checkpoints change the file too; opening it again
        // costs little and never answers from pages that are gone.
        if (!changedInPlace) return store_.get();
        // Goes on to the opening below within this same call, so the question is still answered
        // and the caller notices nothing.
        store_.reset();
    }
    if (settings_.storePath.empty()) {
        Failure none{FailureKind::NoLocation, settings_.problem};
        failed(none);
        return none;
    }
    // The old store's changes still beside the new file would be read into
    // it: nothing is read until a person removes them.
    if (replaced_ &&
        SqliteStore::holdsChangesOfAnother(settings_.storePath, replaced_->file, replaced_->log)) {
        Failure mixed{FailureKind::Replaced,
                      "koblib: store " + settings_.storePath +
                          " was replaced while open, and SQLite's files beside it (" +
                          settings_.storePath +
                          "-wal and -shm) still hold changes to the old "
                          "store; it is not read until they are removed, once no program has "
                          "the old store open"};
        failed(mixed);
        return mixed;
    }
    // Reached once no changes of the old store lie beside the file. Until then replaced_ stays
    // set, and each call is refused again.
    replaced_.reset();
    const bool isDefault = settings_.origin == StoreOrigin::Default;
    // makeDemoStoreOnce goes on without a marker when a store is already there and the marker
    // cannot be written. After one successful opening this test therefore keeps a default store
    // that disappears later from being replaced by an open demo.
    if (isDefault && !openedOnce_) {
        const auto demo = makeDemoStoreOnce(settings_);
        if (!demo.ok()) {
            failed(demo.failure());
            return demo.failure();
        }
        // Holds a text only when a store was made just now; when there was nothing to make it is
        // empty, and the opening simply goes on.
        if (demo.value()) announce(*demo.value());
    }
    auto opened = SqliteStore::open(settings_.storePath, settings_.busyTimeoutMs);
    if (!opened.ok()) {
        Failure failure = opened.failure();
        // Only the text is replaced, by one that tells the person how to make a store; the kind
        // stays Missing. For any other origin the reason given by open is kept.
        if (isDefault && failure.kind == FailureKind::Missing)
            failure.reason = demoStoreNotMadeAgain(settings_);
        failed(failure);
        return failure;
    }
    store_ = std::move(opened.value());
    openedOnce_ = true;
    return store_.get();
}

Outcome<StoreBackend*> Security::usableServer() {
    // An open server store is handed out unchecked; failed() is what closes it, after a question
    // has gone wrong.
    if (server_) return server_.get();
    const auto now = std::chrono::steady_clock::now();
    // For one second a failed opening is answered from memory, so that a run of questions does not
    // wait out the connect timeout one after another. The steady clock keeps a change of the
    // system time from stretching or cutting that second.
    if (serverFailure_ && now - serverFailedAt_ < std::chrono::seconds(1)) return *serverFailure_;
    ServerSettings server;
    server.timeouts = {settings_.connectTimeoutMs, settings_.statementTimeoutMs};
    server.poolSize = settings_.poolSize;
    // Set only when answers are kept; otherwise the heartbeat stays as ServerSettings has it.
    if (settings_.keepAnswers) server.heartbeat = std::chrono::milliseconds(settings_.heartbeatMs);
    auto opened = openServerStore(settings_.storePath, server);
    if (!opened.ok()) {
        serverFailure_ = opened.failure();
        // The clock is read again after the attempt. If connecting took 5 seconds, a pause counted
        // from `now` would be over before it began, and the next question would wait another 5.
        serverFailedAt_ = std::chrono::steady_clock::now();
        failed(opened.failure());
        return opened.failure();
    }
    serverFailure_.reset();
    server_ = std::move(opened.value());
    return server_.get();
}

// Runs one query on the store in use. The lock must hold mutex_ on entry and holds it again on
// return. With a SQLite store it is never let go; with a server store it is let go while the query
// runs, so a caller must not rely on members it read before the call.
template <class T>
Outcome<T> Security::ask(std::unique_lock<std::mutex>& lock,
                         const std::function<Outcome<T>(StoreBackend&)>& query) {
    if (namesServer(settings_.storePath)) {
        auto server = usableServer();
        if (!server.ok()) return server.failure();
        // The server store is thread-safe: the question goes out unlocked,
        // so threads that ask at once each take a connection of the pool.
        // Holding it keeps it alive should another thread drop it meanwhile.
        const std::shared_ptr<StoreBackend> held = server_;
        lock.unlock();
        auto answer = query(*held);
        // Taken again before anything else, as failed() changes members that other threads use.
        lock.lock();
        if (!answer.ok()) failed(answer.failure());
        return answer;
    }
    auto store = usableStore();
    if (!store.ok()) return store.failure();
    auto answer = query(*store.value());
    if (!answer.ok()) failed(answer.failure());
    return answer;
}

// Answers from `kept` when the server still confirms what was read, and otherwise asks and perhaps
// keeps the answer. A SQLite store, or settings that keep no answers, go straight to ask. `kept`
// is one of the maps inside kept_: clear() empties it but does not destroy it, so the reference
// outlasts the time the lock is let go.
template <class T>
Outcome<T> Security::askKept(std::unique_lock<std::mutex>& lock, KeptAnswers::Answers<T>& kept,
                             const std::string& key,
                             const std::function<Outcome<T>(StoreBackend&)>& query) {
    if (!settings_.keepAnswers || !namesServer(settings_.storePath)) return ask<T>(lock, query);
    auto server = usableServer();
    if (!server.ok()) return server.failure();
    const auto confirmed = server.value()->confirmation();
    // Without a confirmation nobody would say when an answer grows old, so what is kept is dropped
    // and the new answer is not kept either.
    if (!confirmed) {
        kept_.clear();
        return ask<T>(lock, query);
    }
    // Has to come before find: it empties the maps when the confirmation is another one, so that
    // whatever find returns was read under this one.
    kept_.confirm(*confirmed);
    // A null pointer means that the key is not there. A kept answer of "no grant" or "no group" is
    // found like any other and saves the question too.
    if (const T* found = kept.find(key)) return *found;
    // Say the confirmed count is 5 when the question goes out. If another thread meets 6
    // meanwhile, confirmedAt() has moved on; if nobody has looked yet, the server's own
    // confirmation shows 6; if a failure or a save cleared kept_, confirmedAt() is empty. In each
    // case the answer is returned but not kept. Failures are not kept either.
    auto answer = ask<T>(lock, query);
    // The lock was let go meanwhile: kept only when the confirmation held throughout.
    if (answer.ok() && server_ && kept_.confirmedAt() == confirmed &&
        server_->confirmation() == confirmed)
        kept.keep(key, answer.value());
    return answer;
}

// None means that nothing is known about changes, not that there were none: answers are not kept,
// the store is a SQLite file, the server could not be opened, or it confirms nothing at the
// moment. The call may itself open the server store.
std::optional<std::int64_t> Security::confirmedChangeCount() {
    std::lock_guard lock(mutex_);
    if (!settings_.keepAnswers || !namesServer(settings_.storePath)) return std::nullopt;
    const auto server = usableServer();
    if (!server.ok()) return std::nullopt;
    const auto confirmed = server.value()->confirmation();
    if (!confirmed) return std::nullopt;
    return confirmed->count;
}

// Answers 1 only when a grant was found. A blank procedure name, no grant and a store that failed
// all answer 0; the failure can be told from the others only by failClosed in the journal.
std::uint8_t Security::verify(std::string_view procedure, std::string_view application,
                              std::string_view user) {
    Rights rights;
    bool allowed = false;
    bool failClosed = false;
    {
        std::unique_lock lock(mutex_);
        // No procedure is named: there is nothing a grant could allow.
        if (!plainName(procedure).empty()) {
            const auto grant = askKept<std::optional<Rights>>(
                lock, kept_.grants, KeptAnswers::key({procedure, application, user}),
                [&](StoreBackend& store) { return store.grantFor(procedure, application, user); });
            failClosed = !grant.ok();
            if (grant.ok() && grant.value()) {
                // The grant's existence is the answer. One that carries none of the four rights
                // still gives 1, and the rights only fill the flags.
                allowed = true;
                rights = *grant.value();
            }
        }
        // Done for a refusal as well, so that the flags of an earlier call are not left standing,
        // and under the lock, so that two calls at once do not mix their four bytes.
        setRights(rights);
    }
    rt::journal("O_VERIFI", {{"procedure", procedure},
                             {"application", application},
                             {"user", user},
                             {"answer", allowed ? 1 : 0},
                             {"add", rights.add},
                             {"change", rights.change},
                             {"delete", rights.remove},
                             {"viewOnly", rights.viewOnly},
                             {"failClosed", failClosed}});
    return allowed ? 1 : 0;
}

std::string Security::procedureSecurity(std::string_view procedure, std::string_view application) {
    std::unique_lock lock(mutex_);
    const auto defined = askKept<bool>(
        lock, kept_.secured, KeptAnswers::key({procedure, application}),
        [&](StoreBackend& store) { return store.securityDefined(procedure, application); });
    // A failure answers as if security were defined for the procedure, so a store that cannot be
    // read does not pass for one without restrictions.
    std::string answer(!defined.ok() ? kClosedProcedureSecurity : defined.value() ? "1" : "0");
    rt::journal("LEERSPR", {{"procedure", procedure},
                            {"application", application},
                            {"answer", answer},
                            {"failClosed", !defined.ok()}});
    return answer;
}

// `option` goes into the journal line and has no part in the answer or in the key it is kept
// under.
std::string Security::controlSecurity(std::string_view group, std::string_view control,
                                      std::string_view procedure, std::string_view application,
                                      int option) {
    std::unique_lock lock(mutex_);
    const auto setting = askKept<std::optional<std::string>>(
        lock, kept_.controls, KeptAnswers::key({group, control, procedure, application}),
        [&](StoreBackend& store) {
            return store.controlSetting(group, control, procedure, application);
        });
    // A failure leaves "1 " and a control without a stored setting leaves two spaces; only a
    // stored setting replaces them, fitted to the same two characters.
    std::string answer(!setting.ok() ? kClosedControlSecurity : kUnrestricted);
    if (setting.ok() && setting.value()) answer = rt::FixedText<2>(*setting.value()).view();
    rt::journal("LEERSCC", {{"group", group},
                            {"control", control},
                            {"procedure", procedure},
                            {"application", application},
                            {"option", option},
                            {"answer", answer},
                            {"failClosed", !setting.ok()}});
    return answer;
}

// Returns nothing, so the caller goes on whether or not the procedure was recorded; the journal
// line is where the outcome shows.
void Security::record(std::string_view procedure, std::string_view module,
                      std::string_view application, std::string_view underscoreName) {
    std::unique_lock lock(mutex_);
    bool recorded = false;
    std::string refused;
    // A procedure without a name is nothing the tools could know.
    if (!plainName(procedure).empty()) {
        const auto done = ask<Done>(lock, [&](StoreBackend& store) {
            return store.recordProcedure(procedure, module, application, underscoreName);
        });
        recorded = done.ok();
        // failed() leaves refusals to the caller, so the reason is put into the journal line here.
        // Other failures were already said there, and this line shows them only as not recorded.
        if (!done.ok() && done.failure().kind == FailureKind::Refused)
            refused = rt::fromUtf8(done.failure().reason);
    }
    rt::journal("O_TRAERTF", {{"procedure", procedure},
                              {"module", module},
                              {"application", application},
                              {"underscoreName", underscoreName},
                              {"recorded", recorded},
                              {"refused", refused}});
}

// None comes back for a SQLite store, for a server that names no user and for a failure. The first
// writes no journal line; the other two differ there in failClosed.
std::optional<std::string> Security::serverUser() {
    if (!namesServer(settings_.storePath)) return std::nullopt;
    std::unique_lock lock(mutex_);
    const auto mapped = ask<std::optional<std::string>>(
        lock, [](StoreBackend& store) { return store.serverUser(); });
    std::optional<std::string> answer;
    if (mapped.ok()) answer = mapped.value();
    rt::journal("KOBLIB_ServerUser", {{"answer", answer.value_or("")},
                                      {"known", answer.has_value()},
                                      {"failClosed", !mapped.ok()}});
    return answer;
}

std::optional<std::string> Security::userGroup(std::string_view user) {
    std::unique_lock lock(mutex_);
    const auto group = askKept<std::optional<std::string>>(
        lock, kept_.groups, KeptAnswers::key({user}),
        [&](StoreBackend& store) { return store.groupOf(user); });
    // Stays empty both for a user without a group and for a store that failed; only failClosed in
    // the journal tells them apart.
    std::optional<std::string> answer;
    if (group.ok() && group.value())
        answer = std::string(rt::FixedText<kGroupWidth>(*group.value()).view());
    rt::journal("KOBLIB_UserGroup", {{"user", user},
                                     {"answer", answer.value_or("")},
                                     {"known", answer.has_value()},
                                     {"failClosed", !group.ok()}});
    return answer;
}

// Gives the text for the journal's "refused" field, and an empty one for any other failure, which
// failed() has already dealt with. It uses no members, so callers run it after letting the lock
// go.
std::string Security::refusalOf(const Failure& failure) {
    if (failure.kind != FailureKind::Refused) return "";
    // Not remembered as said() reasons are: it names the caller's texts.
    std::fprintf(stderr, "%s\n", failure.reason.c_str());
    return rt::fromUtf8(failure.reason);
}

// The common body of favourites and recentStarts; `call` is the name their journal line goes
// under. An empty list is a real answer, while none means that the store refused or failed.
std::optional<std::vector<std::string>> Security::userList(
    std::string_view call, std::string_view application, std::string_view user,
    const std::function<Outcome<std::vector<std::string>>(StoreBackend&)>& query) {
    std::unique_lock lock(mutex_);
    auto keys = ask<std::vector<std::string>>(lock, query);
    // What follows works on local values only, so other threads need not wait while stderr and the
    // journal are written.
    lock.unlock();
    const std::string refused = keys.ok() ? "" : refusalOf(keys.failure());
    rt::journal(call, {{"application", application},
                       {"user", user},
                       {"answer", keys.ok() ? 1 : 0},
                       {"keys", keys.ok() ? keys.value().size() : 0},
                       {"failClosed", !keys.ok()},
                       {"refused", refused}});
    if (!keys.ok()) return std::nullopt;
    return std::move(keys.value());
}

std::optional<std::vector<std::string>> Security::favourites(std::string_view application,
                                                             std::string_view user) {
    return userList("KOBLIB_Favourites", application, user,
                    [&](StoreBackend& store) { return store.favourites(application, user); });
}

std::optional<std::vector<std::string>> Security::recentStarts(std::string_view application,
                                                               std::string_view user) {
    return userList("KOBLIB_RecentStarts", application, user,
                    [&](StoreBackend& store) { return store.recentStarts(application, user); });
}

// False covers a refusal and a failure alike; the caller is not told which. A refusal leaves its
// reason in this call's journal line.
bool Security::setFavourite(std::string_view application, std::string_view user,
                            std::string_view key, bool favourite) {
    std::unique_lock lock(mutex_);
    const auto done = ask<Done>(lock, [&](StoreBackend& store) {
        return store.setFavourite(application, user, key, favourite);
    });
    // As the journal line is written after this, the lines of two threads may stand in another
    // order than their changes were made.
    lock.unlock();
    const std::string refused = done.ok() ? "" : refusalOf(done.failure());
    rt::journal("KOBLIB_SetFavourite", {{"application", application},
                                        {"user", user},
                                        {"key", key},
                                        {"favourite", favourite},
                                        {"answer", done.ok() ? 1 : 0},
                                        {"refused", refused}});
    return done.ok();
}

// Handles the lock, refusals and the journal as setFavourite does; a change to one usually belongs
// in the other.
bool Security::recordStart(std::string_view application, std::string_view user,
                           std::string_view key) {
    std::unique_lock lock(mutex_);
    const auto done = ask<Done>(
        lock, [&](StoreBackend& store) { return store.recordStart(application, user, key); });
    lock.unlock();
    const std::string refused = done.ok() ? "" : refusalOf(done.failure());
    rt::journal("KOBLIB_RecordStart", {{"application", application},
                                       {"user", user},
                                       {"key", key},
                                       {"answer", done.ok() ? 1 : 0},
                                       {"refused", refused}});
    return done.ok();
}

// Unlike verify, this asks the store each time, passes a failure on to the caller, writes no
// journal line and leaves the KVOR flags alone.
Outcome<std::optional<Rights>> Security::rightsOf(std::string_view procedure,
                                                  std::string_view application,
                                                  std::string_view user) {
    std::unique_lock lock(mutex_);
    return ask<std::optional<Rights>>(
        lock, [&](StoreBackend& store) { return store.grantFor(procedure, application, user); });
}

// Collects everything within one use() of the store. The first read that fails ends it, so the
// caller gets a whole definition or a failure, never a part.
Outcome<Definition> Security::definition(std::string_view procedure, std::string_view application,
                                         std::string_view user) {
    std::unique_lock lock(mutex_);
    return ask<Definition>(lock, [&](StoreBackend& store) {
        return store.use<Definition>(
            StoreBackend::Access::Reading, [&](StoreOperations& o) -> Outcome<Definition> {
                Definition definition;
                definition.readOnly = store.readOnly();
                // Read before the rest. A change made during the later reads can then only make
                // this count look too old, which leads conflicting() to check the controls; read
                // last, it could hide that change.
                const auto count = o.changeCount();
                if (!count.ok()) return count.failure();
                definition.changeCount = count.value();
                const auto right = mayDefine(o, application, user);
                if (!right.ok()) return right.failure();
                // Only tells the caller what to offer. saveDefinition asks for the right again and
                // does not rely on this value.
                definition.mayChange = right.value();
                const auto secured = o.securityDefined(procedure, application);
                if (!secured.ok()) return secured.failure();
                definition.secured = secured.value();
                auto groups = o.groups();
                if (!groups.ok()) return groups.failure();
                definition.groups = std::move(groups.value());
                auto rules = o.controlRules(procedure, application);
                if (!rules.ok()) return rules.failure();
                definition.rules = std::move(rules.value());
                return definition;
            });
    });
}

// The order inside the transaction matters: the right, then the conflict check, then the store's
// changes, then the journal lines. A refusal or a conflict thus leaves neither a change nor a line
// behind.
Outcome<DefinitionSave> Security::saveDefinition(std::string_view procedure,
                                                 std::string_view application,
                                                 std::string_view user,
                                                 const DefinitionChanges& changes, bool overwrite) {
    std::unique_lock lock(mutex_);
    bool journalled = false;
    auto saved = ask<DefinitionSave>(lock, [&](StoreBackend& store) {
        return store.use<DefinitionSave>(
            StoreBackend::Access::Changing, [&](StoreOperations& o) -> Outcome<DefinitionSave> {
                // Checked under the change lock: the window's disabled
                // controls are no guard, and the grant may have gone since.
                const auto right = mayDefine(o, application, user);
                if (!right.ok()) return right.failure();
                if (!right.value())
                    return Failure{FailureKind::Refused,
                                   "koblib: the user " + quoted(userName(user)) +
                                       " may not change security: the grant for " +
                                       kDefinitionRight + " does not carry the change right"};
                // Overwriting skips the conflict check only; the right was already checked above
                // and cannot be skipped.
                if (!overwrite) {
                    const auto conflict = conflicting(o, procedure, application, changes);
                    if (!conflict.ok()) return conflict.failure();
                    // Given as an outcome, not a failure, so failed() does not run and the caller
                    // can come back with `overwrite` set.
                    if (conflict.value()) return DefinitionSave::Conflict;
                }
                // Tests whether a value is there, not what it is: none leaves the procedure's
                // security as it is, while a value of false switches it off.
                if (changes.secured)
                    if (auto done =
                            o.setProcedureSecurity(procedure, application, *changes.secured);
                        !done.ok())
                        return done.failure();
                for (const auto& change : changes.controls)
                    if (auto done = o.setControl(change.group, change.control, procedure,
                                                 application, change.setting);
                        !done.ok())
                        return done.failure();
                // Set before the first line is written, because some lines may go in and a later
                // one fail. If the second of three fails, the third is not tried, the change is
                // undone, and the first stays in the journal; the closing line with saved false
                // then says that it does not count.
                journalled = true;
                bool allIn = true;
                if (changes.secured)
                    allIn = in(rt::tryJournal("KOB045", {{"procedure", procedure},
                                                         {"application", application},
                                                         {"secured", *changes.secured}}));
                for (const auto& change : changes.controls)
                    allIn = allIn && in(rt::tryJournal("KOB045",
                                                       {{"procedure", procedure},
                                                        {"application", application},
                                                        {"group", change.group},
                                                        {"control", change.control},
                                                        {"setting", settingWord(change.setting)}}));
                if (!allIn) return notJournalled();
                return DefinitionSave::Saved;
            });
    });
    // This process's own change is its next answer, heard of or not.
    kept_.clear();
    // Its lines are in, but the commit did not keep it.
    if (journalled && !saved.ok())
        rt::journal("KOB045", {{"procedure", procedure},
                               {"application", application},
                               {"saved", false},
                               {"problem", rt::fromUtf8(saved.failure().reason)}});
    return saved;
}

// The store's read-only state travels with the list, so the caller learns in the same answer
// whether the access shown can be changed.
Outcome<CompanyList> Security::companies(std::string_view user) {
    std::unique_lock lock(mutex_);
    return ask<CompanyList>(lock, [&](StoreBackend& store) -> Outcome<CompanyList> {
        auto reach = store.companyReach(user);
        if (!reach.ok()) return reach.failure();
        return CompanyList{store.readOnly(), std::move(reach.value())};
    });
}

// Brings each company in `access` to the state given and leaves the others alone. There is no
// conflict check as in saveDefinition: the last save stands. With an empty list the right is still
// asked for, and nothing is written.
Outcome<Done> Security::setCompanyAccess(std::string_view user, std::string_view application,
                                         const std::vector<std::pair<std::string, bool>>& access) {
    std::unique_lock lock(mutex_);
    // Always holds a name here. The same allowCompany given no user, as fillDemo calls it, opens a
    // company to everyone.
    const std::optional<std::string> who{std::string(user)};
    bool journalled = false;
    auto saved = ask<Done>(lock, [&](StoreBackend& store) {
        return store.transaction([&](StoreOperations& o) -> Outcome<Done> {
            const auto right = mayChange(o, kCompaniesRight, application, user);
            if (!right.ok()) return right.failure();
            if (!right.value())
                return Failure{FailureKind::Refused,
                               "koblib: the user " + quoted(userName(user)) +
                                   " may not change their access to companies: the grant for " +
                                   kCompaniesRight + " does not carry the change right"};
            for (const auto& [company, allowed] : access) {
                auto done = allowed ? o.allowCompany(who, company) : o.denyCompany(who, company);
                // One company that fails ends the whole save, and the transaction takes back those
                // already done.
                if (!done.ok()) return done;
            }
            journalled = true;
            bool allIn = true;
            // A second loop, so that the lines are written only after every company was accepted
            // by the store.
            for (const auto& [company, allowed] : access)
                allIn = allIn && in(rt::tryJournal(
                                     "KOB070",
                                     {{"user", user}, {"company", company}, {"allowed", allowed}}));
            if (!allIn) return notJournalled();
            return Done{};
        });
    });
    // Done whether or not the save went through. clear() drops the confirmation too, so the next
    // askKept starts with empty maps.
    kept_.clear();
    // Its lines are in, but the commit did not keep it.
    if (journalled && !saved.ok())
        rt::journal(
            "KOB070",
            {{"user", user}, {"saved", false}, {"problem", rt::fromUtf8(saved.failure().reason)}});
    return saved;
}

}  // namespace koblib
