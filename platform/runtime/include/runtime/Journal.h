#pragma once

// The audit journal: one writer for the whole process, JSON Lines, one object
// per line with the time, the thread, the process, who and where
// (JournalContext.h), the entry point by its exported name and the entry's
// fields (docs/JOURNAL.md lists them all). It is off until a path is given.
// Thread-safe; lines of concurrent writers never interleave, and a line is in
// the file whole or not at all. The file is only ever appended to; one that
// is not there yet is made readable by its owner alone.
//
// A write that fails is reported once to the failure handler (the host says
// so and shuts down), and every line after it fails too. journal()'s callers
// go on unchanged; a change that must not be made unjournalled asks
// tryJournal() and gives up when the line is not in.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/JournalContext.h"

namespace rt {

struct JournalField {
    // Texts are given as Windows-1252 bytes and written as UTF-8.
    JournalField(std::string_view fieldName, std::string_view text)
        : name(fieldName), value(std::string(text)) {}
    JournalField(std::string_view fieldName, const char* text)
        : name(fieldName), value(std::string(text ? text : "")) {}
    JournalField(std::string_view fieldName, std::int64_t number)
        : name(fieldName), value(number) {}
    JournalField(std::string_view fieldName, int number)
        : name(fieldName), value(std::int64_t{number}) {}
    JournalField(std::string_view fieldName, unsigned number)
        : name(fieldName), value(std::int64_t{number}) {}
    JournalField(std::string_view fieldName, std::uint64_t number)
        : name(fieldName), value(static_cast<std::int64_t>(number)) {}
    JournalField(std::string_view fieldName, bool flag) : name(fieldName), value(flag) {}

    std::string_view name;
    std::variant<std::string, std::int64_t, bool> value;
};

// Opens the journal to append to it; false when the file cannot be opened,
// or the path is a symbolic link. A new file is made with mode 0600 whatever
// the umask; an existing one keeps its mode.
bool openJournal(const std::string& path);
void closeJournal();
bool journalOpen();

// Written on every line after the process id; none until set. Texts are
// Windows-1252.
void setJournalContext(JournalContext context);

// Writes one line {"time":..., "thread":..., "pid":..., context..., "entry":
// entry, fields...}. Texts lose their trailing blanks, the padding of the
// suite's fixed-width fields. Does nothing while the journal is off.
void journal(std::string_view entry, std::initializer_list<JournalField> fields = {});

enum class JournalWrite : std::uint8_t {
    Off,      // no journal is open: nothing was to be written
    Written,  // the line is in the file
    Failed,   // the line is not in, because this write or an earlier one failed
};
// journal(), saying whether the line got in.
JournalWrite tryJournal(std::string_view entry, std::initializer_list<JournalField> fields = {});

// Called once, from the writing thread, with the reason of the first failed
// write. Null removes it.
void setJournalFailureHandler(std::function<void(const std::string& reason)> handler);

// JSON text of a UTF-8 string, quotes included.
std::string jsonQuote(std::string_view utf8);

}  // namespace rt
