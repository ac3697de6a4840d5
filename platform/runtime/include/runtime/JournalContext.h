#pragma once

// Who and where a process writes the journal from, so that lines of several
// processes in one file can be told apart. The program that opens the
// journal sets it once (Journal.h); the runtime cannot know the suite user.

#include <string>
#include <string_view>

namespace rt {

struct JournalContext {
    std::string session;    // one per run of the program, unpredictable: 128 random bits in hex
    std::string machine;    // the machine's name
    std::string osUser;     // the OS user the process runs as
    std::string suiteUser;  // Windows-1252; empty until the program knows it
};

// This process's machine and OS user, a new session, and `suiteUser`.
JournalContext processJournalContext(std::string_view suiteUser = {});

}  // namespace rt
