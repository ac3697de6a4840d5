#include "StoreLocation.h"

namespace koblib {
namespace {

// The parts of a server URI a person may see.
struct ShownParts {
    std::string user, host, port, database;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoded, as libpq reads each part; none when an escape is broken.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// postgresql://[user[:password]@][host][:port][/database][?key=value&...],
// the keys user, host, port and dbname overriding the parts before them.
// No value when libpq would not read it either.
std::optional<ShownParts> parse(std::string_view location) {
    for (std::string_view scheme : {"postgresql://", "postgres://"})
        if (location.starts_with(scheme)) location.remove_prefix(scheme.size());
    std::string_view query;
    if (const auto mark = location.find('?'); mark != std::string_view::npos) {
        query = location.substr(mark + 1);
        location = location.substr(0, mark);
    }
    ShownParts parts;
    if (const auto slash = location.find('/'); slash != std::string_view::npos) {
        const auto database = decoded(location.substr(slash + 1));
        if (!database) return std::nullopt;
        parts.database = *database;
        location = location.substr(0, slash);
    }
    if (const auto at = location.rfind('@'); at != std::string_view::npos) {
        const auto user = decoded(location.substr(0, location.substr(0, at).find(':')));
        if (!user) return std::nullopt;
        parts.user = *user;
        location = location.substr(at + 1);
    }
    std::string_view host = location, port;
    if (location.starts_with('[')) {
        const auto close = location.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = location.substr(0, close + 1);
        port = location.substr(close + 1);
        if (!port.empty() && !port.starts_with(':')) return std::nullopt;
        if (!port.empty()) port.remove_prefix(1);
    } else if (const auto colon = location.rfind(':'); colon != std::string_view::npos) {
        host = location.substr(0, colon);
        port = location.substr(colon + 1);
    }
    const auto shownHost = decoded(host), shownPort = decoded(port);
    if (!shownHost || !shownPort) return std::nullopt;
    parts.host = *shownHost;
    parts.port = *shownPort;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const auto key = decoded(pair.substr(0, equals));
        const auto value = decoded(pair.substr(equals + 1));
        if (!key || !value) return std::nullopt;
        if (*key == "user") parts.user = *value;
        if (*key == "host") parts.host = *value;
        if (*key == "port") parts.port = *value;
        if (*key == "dbname") parts.database = *value;
    }
    return parts;
}

}  // namespace

bool namesServer(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string describeStore(const std::string& location) {
    if (!namesServer(location)) return location;
    const auto parts = parse(location);
    if (!parts) return "postgresql://(a malformed URI)";
    std::string shown = "postgresql://";
    if (!parts->user.empty()) shown += parts->user + "@";
    shown += parts->host;
    if (!parts->port.empty()) shown += ":" + parts->port;
    if (!parts->database.empty()) shown += "/" + parts->database;
    return shown;
}

std::optional<std::string> uriProblem(const std::string& location) {
    if (parse(location)) return std::nullopt;
    return "is not a PostgreSQL URI that can be read (postgresql://user@host:port/database)";
}

}  // namespace koblib
