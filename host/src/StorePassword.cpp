#include "StorePassword.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// True when there was anything to overwrite.
bool overwrite(std::span<char> uri, std::size_t from, std::size_t to) {
    std::fill(uri.begin() + static_cast<std::ptrdiff_t>(from),
              uri.begin() + static_cast<std::ptrdiff_t>(to), '*');
    return from < to;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query key as libpq compares it: percent-decoded. A broken escape stays
// as it is written; libpq refuses such a URI anyway.
std::string keyOf(std::string_view written) {
    std::string key;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const int high =
            written[i] == '%' && i + 2 < written.size() ? hexValue(written[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(written[i + 2]) : -1;
        if (low < 0) {
            key += written[i];
            continue;
        }
        key += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return key;
}

}  // namespace

bool hidePasswords(std::span<char> uri) {
    const std::string_view text(uri.data(), uri.size());
    std::size_t at = 0;
    for (std::string_view scheme : {"postgresql://", "postgres://"})
        if (text.starts_with(scheme)) at = scheme.size();
    if (at == 0) return false;
    bool hidden = false;
    // The user part runs to the first '@' before any '/', as libpq reads it.
    if (const auto end = text.find_first_of("@/", at);
        end != std::string_view::npos && text[end] == '@') {
        if (const auto colon = text.substr(0, end).find(':', at); colon != std::string_view::npos)
            hidden = overwrite(uri, colon + 1, end);
        at = end + 1;
    }
    const auto mark = text.find('?', at);
    for (auto pair = mark; pair != std::string_view::npos;) {
        const auto start = pair + 1;
        const auto next = text.find('&', start);
        const auto stop = next == std::string_view::npos ? text.size() : next;
        const auto equals = text.substr(0, stop).find('=', start);
        if (equals != std::string_view::npos &&
            keyOf(text.substr(start, equals - start)) == "password")
            hidden = overwrite(uri, equals + 1, stop) || hidden;
        pair = next;
    }
    return hidden;
}

bool hideStorePasswords(int argc, char** argv) {
    bool hidden = false;
    auto hide = [&](char* value) {
        if (value) hidden = hidePasswords({value, std::strlen(value)}) || hidden;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--store="))
            hide(argv[i] + std::strlen("--store="));
        else if (argument == "--store" && i + 1 < argc)
            hide(argv[++i]);
    }
    // getenv gives the environment's own bytes: those of the block the
    // process started with, which /proc shows and children inherit.
    hide(std::getenv("KOBLIB_STORE"));
    return hidden;
}
