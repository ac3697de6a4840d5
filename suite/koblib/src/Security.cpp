/*
 * Answers security questions from a store that is opened when first needed. The public methods
 * take mutex_ and give a query to ask, which gets the connection from usableStore and hands a
 * failure to failed, so that a later call can reopen the store. No value from ask means the store
 * failed; an empty value inside it means the store was read and holds nothing, and controlSecurity
 * answers the two differently. verify also leaves its result in KVOR, outside this object.
 */
#include "Security.h"

#include <cstdio>

#include "Names.h"
#include "kvor.h"
#include "runtime/Journal.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

// The answers of a store that cannot be used.
constexpr std::string_view kClosedProcedureSecurity = "1";
constexpr std::string_view kClosedControlSecurity = "1 ";
// Given when the store was read and holds no setting for the control, not when it failed.
constexpr std::string_view kUnrestricted = "  ";

void setRights(const Rights& rights) {
    KVOR_SetByte(KOB_A_ADI, rights.add);
    KVOR_SetByte(KOB_A_MOD, rights.change);
    KVOR_SetByte(KOB_A_BOR, rights.remove);
    KVOR_SetByte(KOB_A_VERONLY, rights.viewOnly);
}

}  // namespace

Security::Security(Settings settings) : settings_(std::move(settings)) {}

Security::~Security() = default;

// said_ is never cleared, so a reason that returns after the store recovered stays silent. Callers
// hold mutex_, which guards said_.
void Security::say(const std::string& reason) {
    if (!said_.insert(reason).second) return;
    std::fprintf(stderr, "%s\n", reason.c_str());
    // Reasons are UTF-8 (paths, SQLite's words); the journal takes Windows-1252.
    rt::journal("KOBLIB", {{"problem", rt::fromUtf8(reason)}});
}

// Unless the failure passes, the pointer usableStore gave is dangling afterwards and must not be
// used; the next call opens a new connection.
void Security::failed(const Failure& failure) {
    if (!failure.passing()) store_.reset();
    say(failure.reason);
}

Store* Security::usableStore() {
    // Without a store path the failure below carries the same problem, so it is said here only
    // when there is a path to go on with.
    if (!settingsSaid_ && !settings_.problem.empty() && !settings_.storePath.empty())
        say(settings_.problem);
    settingsSaid_ = true;
    if (store_) {
        if (const auto changed = store_->checkFile()) {
            failed(*changed);
            return nullptr;
        }
        return store_.get();
    }
    if (settings_.storePath.empty()) {
        failed({FailureKind::NoLocation, settings_.problem});
        return nullptr;
    }
    // Once a store has been opened, a default file that later disappears is a failure, not a
    // reason to make a new one. Until an open succeeds, later tries may still create it.
    const bool mayCreate = settings_.origin == StoreOrigin::Default && !openedOnce_;
    auto opened =
        Store::open(settings_.storePath, mayCreate ? Opening::CreateIfMissing : Opening::MustExist,
                    settings_.busyTimeoutMs);
    if (!opened.ok()) {
        failed(opened.failure());
        return nullptr;
    }
    store_ = std::move(opened.value());
    openedOnce_ = true;
    return store_.get();
}

template <class T>
std::optional<T> Security::ask(const std::function<Outcome<T>(Store&)>& query) {
    Store* store = usableStore();
    if (!store) return std::nullopt;
    auto answer = query(*store);
    if (!answer.ok()) {
        failed(answer.failure());
        return std::nullopt;
    }
    // When T is itself optional, an empty one comes back inside a filled outer optional, so
    // "nothing stored" is not mistaken for a failed store.
    return std::move(answer.value());
}

std::uint8_t Security::verify(std::string_view procedure, std::string_view application,
                              std::string_view user) {
    Rights rights;
    bool allowed = false;
    bool failClosed = false;
    {
        // The lock covers the lookup and setRights together, so the rights of two concurrent calls
        // cannot mix in KVOR.
        std::lock_guard lock(mutex_);
        // No procedure is named: there is nothing a grant could allow.
        if (!plainName(procedure).empty()) {
            const auto grant = ask<std::optional<Rights>>(
                [&](Store& store) { return store.grantFor(procedure, application, user); });
            failClosed = !grant;
            // That a grant exists allows the run, whatever its four flags hold. A blank procedure
            // skips this and is refused with failClosed false.
            if (grant && *grant) {
                allowed = true;
                rights = **grant;
            }
        }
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
    std::optional<bool> defined;
    {
        std::lock_guard lock(mutex_);
        defined =
            ask<bool>([&](Store& store) { return store.securityDefined(procedure, application); });
    }
    // A failed store and a defined procedure both give "1"; only failClosed in the journal tells
    // them apart.
    const std::string answer(!defined ? kClosedProcedureSecurity : *defined ? "1" : "0");
    rt::journal("LEERSPR", {{"procedure", procedure},
                            {"application", application},
                            {"answer", answer},
                            {"failClosed", !defined}});
    return answer;
}

std::string Security::controlSecurity(std::string_view group, std::string_view control,
                                      std::string_view procedure, std::string_view application,
                                      int option) {
    std::optional<std::optional<std::string>> setting;
    {
        std::lock_guard lock(mutex_);
        setting = ask<std::optional<std::string>>([&](Store& store) {
            return store.controlSetting(group, control, procedure, application);
        });
    }
    std::string answer(!setting ? kClosedControlSecurity : kUnrestricted);
    if (setting && *setting) answer = rt::FixedText<2>(**setting).view();
    rt::journal("LEERSCC", {{"group", group},
                            {"control", control},
                            {"procedure", procedure},
                            {"application", application},
                            {"option", option},
                            {"answer", answer},
                            {"failClosed", !setting}});
    return answer;
}

void Security::record(std::string_view procedure, std::string_view module,
                      std::string_view application, std::string_view underscoreName) {
    // Stays empty for a blank name as well as for a failed store, so both are journalled as not
    // recorded.
    std::optional<Done> recorded;
    {
        std::lock_guard lock(mutex_);
        // A procedure without a name is nothing the tools could know.
        if (!plainName(procedure).empty())
            recorded = ask<Done>([&](Store& store) {
                return store.recordProcedure(procedure, module, application, underscoreName);
            });
    }
    rt::journal("O_TRAERTF", {{"procedure", procedure},
                              {"module", module},
                              {"application", application},
                              {"underscoreName", underscoreName},
                              {"recorded", recorded.has_value()}});
}

std::optional<std::string> Security::userGroup(std::string_view user) {
    std::optional<std::optional<std::string>> group;
    {
        std::lock_guard lock(mutex_);
        group = ask<std::optional<std::string>>([&](Store& store) { return store.groupOf(user); });
    }
    // The caller gets no value in both cases, no group and failed store; the journal has known
    // false for both, but failClosed true only for the failure.
    std::optional<std::string> answer;
    if (group && *group) answer = std::string(rt::FixedText<kGroupWidth>(**group).view());
    rt::journal("KOBLIB_UserGroup", {{"user", user},
                                     {"answer", answer.value_or("")},
                                     {"known", answer.has_value()},
                                     {"failClosed", !group}});
    return answer;
}

std::vector<Company> Security::companies(std::string_view user) {
    std::lock_guard lock(mutex_);
    // A failed store gives the same empty list as a user who reaches no company.
    return ask<std::vector<Company>>([&](Store& store) { return store.companiesOf(user); })
        .value_or(std::vector<Company>{});
}

}  // namespace koblib
