#pragma once

// A name the suite compares (the user, the application, the group) as KVOR
// holds it: Windows-1252 in a field of fixed width. A name that does not fit,
// or has a character Windows-1252 cannot hold, is refused rather than cut or
// replaced, since either could make it the name of someone else. Pure;
// thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct SuiteName {
    std::optional<std::string> cp1252;  // the name, when it can be held as it is
    std::string refusal;                // why it cannot, naming where it came from
};

// `label` says what the name is ("user"), `source` where it came from
// ("--user", "the login name").
SuiteName suiteName(std::string_view label, std::string_view source, std::string_view utf8,
                    std::size_t width);
