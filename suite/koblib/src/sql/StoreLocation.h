#pragma once

// A store setting names an SQLite file by its path or a PostgreSQL server by
// a postgresql:// (or postgres://) URI. A URI may carry a password, so a
// location is only ever shown through describeStore, which keeps the host,
// port, database and user. Thread-safe: none of these keep any state.

#include <optional>
#include <string>
#include <string_view>

namespace koblib {

// True when the setting is a server URI rather than a file path.
bool namesServer(std::string_view location);

// The location as a person may see it: a path as it is, a URI without its
// password or options.
std::string describeStore(const std::string& location);

// Why the URI cannot be read as libpq reads one, in words that never quote
// it; no value when it is well formed.
std::optional<std::string> uriProblem(const std::string& location);

}  // namespace koblib
