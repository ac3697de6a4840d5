/*
 * Tells store locations that are PostgreSQL URIs from other texts, and uses libpq's parser both to
 * report a malformed URI and to rebuild a URI for display from chosen parts, so that a password is
 * left out.
 */
#include "StoreLocation.h"

#include <libpq-fe.h>

#include <memory>

namespace koblib {
namespace {

struct OptionsFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// Null when libpq cannot parse the text; otherwise the caller owns the option array, and the
// deleter frees it whole.
Options parse(const std::string& location) {
    char* error = nullptr;
    Options options(PQconninfoParse(location.c_str(), &error));
    // libpq's message may quote the part it disliked, which may be the password.
    PQfreemem(error);
    return options;
}

}  // namespace

bool namesServer(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string describeStore(const std::string& location) {
    if (!namesServer(location)) return location;
    const Options options = parse(location);
    if (!options) return "postgresql://(a malformed URI)";
    std::string host, port, database, user;
    // The array ends at an entry whose keyword is null; an option the URI leaves out has a null
    // value.
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val) continue;
        const std::string_view keyword = o->keyword;
        if (keyword == "host")
            host = o->val;
        else if (keyword == "port")
            port = o->val;
        else if (keyword == "dbname")
            database = o->val;
        else if (keyword == "user")
            user = o->val;
    }
    std::string shown = "postgresql://";
    if (!user.empty()) shown += user + "@";
    shown += host;
    if (!port.empty()) shown += ":" + port;
    if (!database.empty()) shown += "/" + database;
    return shown;
}

std::optional<std::string> uriProblem(const std::string& location) {
    if (parse(location)) return std::nullopt;
    return "is not a PostgreSQL URI that can be read (postgresql://user@host:port/database)";
}

}  // namespace koblib
