#pragma once

// How KOBLIB reads the texts it is handed (Windows-1252 bytes). These rules
// live here only, so the store and every call agree on what "the same name"
// means. All functions are pure and thread-safe.

#include <string>
#include <string_view>

namespace koblib {

inline constexpr std::size_t kApplicationWidth = 12;
inline constexpr std::size_t kGroupWidth = 4;

// An application code as its 12-character field: longer texts are cut, and
// trailing blanks (the padding) do not count.
std::string applicationCode(std::string_view text);
// A group as its 4-character field, the same way.
std::string groupCode(std::string_view text);
// A user is the text up to its first NUL, compared exactly.
std::string userName(std::string_view text);
// A procedure, control or module name without its trailing blanks.
std::string plainName(std::string_view text);
// The key a name is compared by: its plain form in Windows-1252 upper case.
std::string nameKey(std::string_view text);

}  // namespace koblib
