#pragma once

// The audit journal: one writer for the whole process, JSON Lines, one object
// per line with the time, the thread, the entry point by its exported name
// and the entry's fields. It is off until a path is given. Thread-safe; lines
// of concurrent writers never interleave, and a line is in the file whole or
// not at all.
//
// A write that fails is reported once to the failure handler (the host says
// so and shuts down); the caller's work goes on unchanged.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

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

// Opens (appending) the journal; false when the file cannot be opened.
bool openJournal(const std::string& path);
void closeJournal();
bool journalOpen();

// Writes one line {"time":..., "thread":..., "entry": entry, fields...}.
// Does nothing while the journal is off.
void journal(std::string_view entry, std::initializer_list<JournalField> fields = {});

// Called once, from the writing thread, with the reason of the first failed
// write. Null removes it.
void setJournalFailureHandler(std::function<void(const std::string& reason)> handler);

// JSON text of a UTF-8 string, quotes included.
std::string jsonQuote(std::string_view utf8);

}  // namespace rt
