#pragma once

// A store setting names an SQLite file by its path or a PostgreSQL server by
// a postgresql:// (or postgres://) URI. A URI may carry a password, so a
// location is only ever shown through describeStore, which keeps the hosts,
// ports, database, user and service, and any other text about a store (what
// libpq says, say) passes through withoutSecrets before it leaves. Thread-safe:
// none of these keep any state.
//
// A URI is read as libpq reads one:
// postgresql://[user[:password]@][host][:port][,host[:port]...][/database][?key=value&...],
// a host in brackets for an IPv6 address, the keys user, host, port, dbname
// and password overriding the parts before them. It is refused where libpq
// would read a password as something else: an '@' outside the user part, a
// port that is not a number.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace koblib {

// True when the setting is a server URI rather than a file path.
bool namesServer(std::string_view location);

// The location as a person may see it: a path as it is, a URI without its
// password or options, each part percent-encoded where it must be to read
// back as the same URI, and a part that is also a password marked.
std::string describeStore(const std::string& location);

// Why the URI cannot be read as libpq reads one, in words that never quote
// it; no value when it is well formed.
std::optional<std::string> uriProblem(const std::string& location);

// What of the location no text may carry: the whole URI and its passwords,
// as written and decoded. Empty for a path or a URI without a password.
std::vector<std::string> secretsOf(const std::string& location);

// The text with every secret in it replaced by a mark.
std::string withoutSecrets(std::string text, std::span<const std::string> secrets);

}  // namespace koblib
