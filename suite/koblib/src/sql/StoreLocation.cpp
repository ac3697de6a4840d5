/*
 * Tells server URIs from other store locations and makes them fit to show. read takes a URI apart
 * into a Reading, and describeStore, uriProblem and secretsOf each use what they need of it.
 * Reading goes on after an error, so passwords found in a malformed URI are still collected.
 * withoutSecrets then masks them in any text, including the one describeStore builds.
 */
#include "StoreLocation.h"

#include <algorithm>

namespace koblib {
namespace {

constexpr std::string_view kSecretMark = "********";

// What a URI says, read as libpq reads it: one port for every host, or one
// port in all, or none.
struct Reading {
    // Filled in step when they come from the URI's host list, with an empty port where none is
    // written. The query can replace either list alone, so their sizes may differ.
    std::vector<std::string> hosts, ports;
    std::string user, database, service;
    std::vector<std::string> passwords;  // as written, and decoded where they can be
    bool wellFormed = true;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoded, as libpq reads each part; none when an escape is broken
// or a NUL is written or stands for one, which libpq refuses too.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') return std::nullopt;
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow: in "%4" the index 0 + 2 reaches the size 2 and is refused, while
        // "%41" has size 3 and passes.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0 || high * 16 + low == 0) return std::nullopt;
        // "%40" gives 4 * 16 + 0 = 64, which is '@'.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Empty pieces are kept: "a,,b" gives three and an empty text gives one. The pieces are views, so
// the text must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

// An empty port passes, as it stands for one that was not written.
bool isPort(std::string_view port) {
    return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A password as written and as libpq reads it: both must stay out of sight.
// False when libpq could not decode it.
bool keepPassword(Reading& reading, std::string_view written) {
    reading.passwords.emplace_back(written);
    const auto plain = decoded(written);
    if (plain) reading.passwords.push_back(*plain);
    return plain.has_value();
}

// One part of the URI decoded into `into`; false when it cannot be.
bool decodeInto(std::string& into, std::string_view written) {
    auto plain = decoded(written);
    // On failure `into` keeps what it held.
    if (plain) into = std::move(*plain);
    return plain.has_value();
}

// host[:port] or [address][:port], as one item of a comma-separated list.
bool readHost(Reading& reading, std::string_view item) {
    std::string_view host = item, port;
    // The brackets keep an address's own colons from being taken for the port's: "[::1]:5433"
    // gives host "::1" and port "5433". After the ']' only a ':' or the end may follow.
    if (item.starts_with('[')) {
        const auto close = item.find(']');
        if (close == std::string_view::npos) return false;
        host = item.substr(1, close - 1);
        port = item.substr(close + 1);
        if (!port.empty() && !port.starts_with(':')) return false;
        if (!port.empty()) port.remove_prefix(1);
    } else if (const auto colon = item.find(':'); colon != std::string_view::npos) {
        host = item.substr(0, colon);
        port = item.substr(colon + 1);
    }
    std::string shownHost, shownPort;
    if (!decodeInto(shownHost, host) || !decodeInto(shownPort, port)) return false;
    reading.hosts.push_back(std::move(shownHost));
    reading.ports.push_back(std::move(shownPort));
    return true;
}

// Decodes first and splits after, so a comma written as %2C separates items too.
bool readList(std::vector<std::string>& into, std::string_view written) {
    std::string plain;
    if (!decodeInto(plain, written)) return false;
    // When a key is repeated, the last list that can be decoded replaces the earlier one.
    into.clear();
    for (const auto piece : split(plain, ',')) into.emplace_back(piece);
    return true;
}

bool readQuery(Reading& reading, std::string_view query) {
    if (query.empty()) return true;
    bool readable = true;
    for (const auto pair : split(query, '&')) {
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) {
            readable = false;
            continue;
        }
        std::string key, plain;
        const std::string_view value = pair.substr(equals + 1);
        // Keys are compared decoded, so a password whose key is written with escapes is still
        // recognised and kept.
        if (!decodeInto(key, pair.substr(0, equals))) readable = false;
        // Every password is kept, even after the URI was found unreadable.
        if (key == "password") readable = keepPassword(reading, value) && readable;
        // Decoded for every key, also those not used here, so a broken escape in any value makes
        // the URI unreadable.
        if (!decodeInto(plain, value)) readable = false;
        // The call stands left of the && so that it runs even when readable is already false; the
        // lines below do the same.
        if (key == "user") readable = decodeInto(reading.user, value) && readable;
        if (key == "dbname") readable = decodeInto(reading.database, value) && readable;
        if (key == "service") readable = decodeInto(reading.service, value) && readable;
        if (key == "host") readable = readList(reading.hosts, value) && readable;
        if (key == "port") readable = readList(reading.ports, value) && readable;
    }
    return readable;
}

// Takes the user part off first, then the query, then the path, and what is left is the host list.
// An error only turns wellFormed false and never stops the reading, which is what lets secretsOf
// return passwords from a URI that describeStore will not show.
Reading read(std::string_view location) {
    for (std::string_view scheme : {"postgresql://", "postgres://"})
        if (location.starts_with(scheme)) location.remove_prefix(scheme.size());
    Reading reading;
    // libpq takes the user part up to the first '@' before any '/'.
    if (const auto end = location.find_first_of("@/");
        end != std::string_view::npos && location[end] == '@') {
        const std::string_view userPart = location.substr(0, end);
        // The first colon ends the user name, so a password may hold more of them: "u:a:b" has the
        // password "a:b".
        const auto colon = userPart.find(':');
        if (colon != std::string_view::npos)
            reading.wellFormed = keepPassword(reading, userPart.substr(colon + 1));
        reading.wellFormed =
            decodeInto(reading.user, userPart.substr(0, colon)) && reading.wellFormed;
        location.remove_prefix(end + 1);
    }
    std::string_view query;
    // Looked for once the user part is gone, so a '?' in a password stays there: in "u:a?b@h" the
    // password is "a?b".
    if (const auto mark = location.find('?'); mark != std::string_view::npos) {
        query = location.substr(mark + 1);
        location = location.substr(0, mark);
    }
    reading.wellFormed = readQuery(reading, query) && reading.wellFormed;
    // Another '@' would mean the password was read as a host or a database.
    if (location.find('@') != std::string_view::npos) reading.wellFormed = false;

    std::string_view hosts = location;
    if (const auto slash = location.find('/'); slash != std::string_view::npos) {
        std::string database;
        if (!decodeInto(database, location.substr(slash + 1))) reading.wellFormed = false;
        // The query's dbname, read already, counts over the path's.
        if (reading.database.empty()) reading.database = std::move(database);
        hosts = location.substr(0, slash);
    }
    // Read apart from the query's values so that each list gives way on its own: "h1:5433" with
    // "?host=h2" ends as host h2 with port 5433.
    Reading fromPath;
    for (const auto item : split(hosts, ','))
        if (!readHost(fromPath, item)) reading.wellFormed = false;
    if (reading.hosts.empty()) reading.hosts = std::move(fromPath.hosts);
    if (reading.ports.empty()) reading.ports = std::move(fromPath.ports);

    if (!std::all_of(reading.ports.begin(), reading.ports.end(), isPort))
        reading.wellFormed = false;
    // One port serves any number of hosts; otherwise they must pair up, so three hosts with two
    // ports are refused.
    if (reading.ports.size() > 1 && reading.ports.size() != reading.hosts.size())
        reading.wellFormed = false;
    return reading;
}

// A part as it must be written in a URI to read back as itself.
std::string encoded(std::string_view text, bool keepColons) {
    static constexpr std::string_view kSpecial = "%@/?&#,[]:";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool special =
            kSpecial.find(c) != std::string_view::npos && !(keepColons && c == ':');
        // Control characters, the space and DEL are escaped along with kSpecial, so "a b" becomes
        // "a%20b". Bytes from 0x80 up pass unchanged, which leaves UTF-8 names legible.
        if (byte > 0x20 && byte != 0x7F && !special) {
            out += c;
            continue;
        }
        static constexpr char kDigits[] = "0123456789ABCDEF";
        out += '%';
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

}  // namespace

bool namesServer(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

// A location that names no server comes back unchanged. For a malformed URI no part is shown,
// since a password may have been read as some other part.
std::string describeStore(const std::string& location) {
    if (!namesServer(location)) return location;
    const Reading reading = read(location);
    if (!reading.wellFormed) return "postgresql://(a malformed URI)";
    std::string shown;
    // Colons are escaped here, so a user "a:b" shows as "a%3Ab" and does not look like a name with
    // a password.
    if (!reading.user.empty()) shown += encoded(reading.user, false) + "@";
    for (std::size_t i = 0; i < reading.hosts.size(); ++i) {
        const std::string& host = reading.hosts[i];
        if (i > 0) shown += ",";
        // A decoded host with a colon is taken for an IPv6 address and gets its brackets back,
        // which readHost had removed.
        if (host.find(':') != std::string::npos)
            shown += "[" + encoded(host, true) + "]";
        else
            shown += encoded(host, false);
        // A single port is shown on every host, as it applies to them all; otherwise the port with
        // the host's own index is used.
        const std::string* port = reading.ports.size() == 1  ? &reading.ports[0]
                                  : i < reading.ports.size() ? &reading.ports[i]
                                                             : nullptr;
        if (port && !port->empty()) shown += ":" + *port;
    }
    if (!reading.database.empty()) shown += "/" + encoded(reading.database, true);
    if (!reading.service.empty()) shown += "?service=" + encoded(reading.service, true);
    // A password that is also a name must not show as that name either.
    return "postgresql://" + withoutSecrets(shown, reading.passwords);
}

// The text names no part of the location, so it can be shown even when the URI holds a password.
std::optional<std::string> uriProblem(const std::string& location) {
    if (read(location).wellFormed) return std::nullopt;
    return "is not a PostgreSQL URI that can be read "
           "(postgresql://user@host:port/database; write an @ in a name as %40)";
}

std::vector<std::string> secretsOf(const std::string& location) {
    if (!namesServer(location)) return {};
    std::vector<std::string> secrets = read(location).passwords;
    // The whole URI is a secret too once it holds a password. Being longer than its parts, it is
    // masked first, so a message that quotes it in full shows a single mark.
    if (!secrets.empty()) secrets.push_back(location);
    return secrets;
}

std::string withoutSecrets(std::string text, std::span<const std::string> secrets) {
    // With "abc" and "abcdef" both secret, masking the shorter first would turn "abcdef" into
    // "********def" and show the rest of the longer one.
    std::vector<std::string_view> longestFirst(secrets.begin(), secrets.end());
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    for (const auto secret : longestFirst) {
        // A URI such as "u:@h" yields an empty password, which would match at every position.
        if (secret.empty()) continue;
        // The search resumes after the mark just written, so a secret made of asterisks is not
        // found again inside it and the loop ends.
        for (auto at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + kSecretMark.size()))
            text.replace(at, secret.size(), kSecretMark);
    }
    return text;
}

}  // namespace koblib
