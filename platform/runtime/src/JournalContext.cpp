/*
 * Gathers what identifies a process in its journal: a random session, the host name and the
 * effective user, beside the suite user the caller passes in. A part that cannot be found is left
 * empty or replaced, and the rest is still returned.
 */
#include "runtime/JournalContext.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace rt {
namespace {

std::string newSession() {
    std::uint8_t bits[16];
    std::size_t got = 0;
    while (got < sizeof bits) {
        const ssize_t n = ::getrandom(bits + got, sizeof bits - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return {};  // no kernel randomness: better no session than a guessable one
    }
    std::string hex;
    // Two digits per byte, zero-padded (10 becomes "0a"), so a session has 32 characters.
    for (const std::uint8_t b : bits) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

std::string machineName() {
    // One byte is held back, so the zeroed buffer still ends in a NUL if the name is cut short.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string osUserName() {
    // The effective user is the one whose rights the process uses.
    const uid_t uid = ::geteuid();
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry gives 0 with found null, so both are checked before falling back to
    // the number.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

}  // namespace

// Each call draws a new session, so lines share one only if a single result is kept.
JournalContext processJournalContext(std::string_view suiteUser) {
    return {newSession(), machineName(), osUserName(), std::string(suiteUser)};
}

}  // namespace rt
