#include "DemoStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "SqliteStore.h"
#include "StoreFolder.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

constexpr const char* kEveryoneGroup = "0001";

// The OS user running this process, in Windows-1252; none when the name
// cannot be held so.
std::optional<std::string> loginUser() {
    std::string name;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name)
        name = found->pw_name;
    for (const char* variable : {"LOGNAME", "USER"})
        if (const char* value = std::getenv(variable); name.empty() && value) name = value;
    std::string text = rt::fromUtf8(name);
    if (name.empty() || rt::toUtf8(text) != name) return std::nullopt;
    return text;
}

// Every user may run every procedure with every right, no procedure has
// security defined, one group that the person running it belongs to (so
// that what the definition window sets for that group applies to them),
// and two companies every user may reach.
Outcome<Done> fillDemo(StoreOperations& o) {
    auto result = o.grant({}, {true, true, true, false});
    if (result.ok()) result = o.addGroup(kEveryoneGroup, "Todos los usuarios");
    if (const auto user = loginUser(); result.ok() && user) {
        result = o.addUser(*user, std::string(kEveryoneGroup));
        // A login name too long for the suite is simply left out.
        if (!result.ok() && result.failure().kind == FailureKind::Refused) result = Done{};
    }
    for (const auto& [code, name] : {std::pair{"01",
                                               "Compa\xF1\xED"
                                               "a Principal"},
                                     std::pair{"02",
                                               "Compa\xF1\xED"
                                               "a Secundaria"}}) {
        if (result.ok()) result = o.addCompany(code, name);
        if (result.ok()) result = o.allowCompany(std::nullopt, code);
    }
    return result;
}

Failure notMade(const Settings& settings, const std::string& why) {
    return {FailureKind::Missing,
            "koblib: the default store " + settings.storePath + " does not exist, and " + why};
}

// Creates the marker, only if it is not there yet. 0 when this call made
// it, else the errno value (EEXIST: it was made before).
int markMade(const Settings& settings) {
    if (const int error = makeParentFolders(settings.demoMarker)) return error;
    const int fd = ::open(settings.demoMarker.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const std::time_t now = std::time(nullptr);
    char when[32] = "";
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    const std::string text = "KOBLIB made its demo store at " + settings.storePath + " on " + when +
                             ". While this file is here, it is not made again.\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written ? 0 : EIO;
}

}  // namespace

Outcome<std::optional<std::string>> makeDemoStoreOnce(const Settings& settings) {
    struct stat info {};
    if (::lstat(settings.storePath.c_str(), &info) == 0 || errno != ENOENT) {
        // A store made before the marker was kept is remembered now.
        if (!settings.demoMarker.empty()) markMade(settings);
        return std::optional<std::string>();
    }
    if (settings.demoMarker.empty())
        return notMade(settings,
                       "with no settings folder to remember it in, no demo store is made");
    // Only the process that makes the marker makes the store.
    if (const int error = markMade(settings); error == EEXIST) {
        return std::optional<std::string>();
    } else if (error != 0) {
        return notMade(settings, "no demo store is made, as " + settings.demoMarker +
                                     " cannot be written to remember it: " + std::strerror(error));
    }
    if (auto made = SqliteStore::create(settings.storePath, Folders::Make, fillDemo); !made.ok()) {
        ::unlink(settings.demoMarker.c_str());
        return made.failure();
    }
    return std::optional<std::string>(
        "koblib: made the demo store " + settings.storePath +
        ", in which everyone may run every procedure with every right; it is made this once "
        "only (" +
        settings.demoMarker + " remembers it)");
}

std::string demoStoreNotMadeAgain(const Settings& settings) {
    return "koblib: the default store " + settings.storePath +
           " does not exist; its demo store was made once already (" + settings.demoMarker +
           ") and is not made again, so everything is refused. Make a store with: koblib-admin "
           "--store " +
           settings.storePath + " create --parents";
}

}  // namespace koblib
