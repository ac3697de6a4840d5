#pragma once

// How KOBLIB reads the texts it is handed (Windows-1252 bytes). These rules
// live here only, so the store, the calls and the tools agree on what "the
// same name" means and on how long each kind of name may be. All functions
// are pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace koblib {

// The kinds of name the store keeps, each with its field width.
enum class NameKind : std::uint8_t {
    Application,     // 12, as KOB:APLICACION holds it
    Group,           // 4, as KOB:GRUPO holds it
    User,            // 255, as KOB:USUARIO holds it
    Procedure,       // 255, as a menu row's procedure field holds it
    Control,         // 41, as the controls queue holds it
    Module,          // 40
    UnderscoreName,  // 255
    CompanyCode,     // 10
    Description,     // 60: a group's description or a company's name
    MenuKey,         // 128: a menu row's key, as a favourite or a start keeps it
};

inline constexpr std::size_t kApplicationWidth = 12;
inline constexpr std::size_t kGroupWidth = 4;

std::size_t widthOf(NameKind kind);
// "application code", "group", ... for messages.
std::string_view labelOf(NameKind kind);

// Why the text cannot be stored as a name of that kind, when it cannot: it
// is longer than its field once its trailing blanks are dropped (it is
// refused rather than cut, since cutting would make two names one), or it
// is empty and the kind needs a value. One line, UTF-8.
std::optional<std::string> refusal(NameKind kind, std::string_view text);
// True when the text fits its field; a longer name can match nothing stored.
bool fits(NameKind kind, std::string_view text);

// An application code or a group as stored: without the padding.
std::string applicationCode(std::string_view text);
std::string groupCode(std::string_view text);
// A user is the text up to its first NUL, compared exactly.
std::string userName(std::string_view text);
// A procedure, control or module name without its trailing blanks.
std::string plainName(std::string_view text);
// The key a name is compared by: its plain form in Windows-1252 upper case.
std::string nameKey(std::string_view text);

// A name written for a person or a text file: in double quotes, as UTF-8,
// with backslash, double quote and control bytes escaped (\\, \", \t, \n,
// \r, \xHH), so that any name reads back as the same bytes.
std::string quoted(std::string_view cp1252);
// The byte that a backslash and this letter stand for in a quoted() text
// (\\, \", \t, \n, \r), where there is one.
std::optional<char> escapedByte(char letter);

}  // namespace koblib
