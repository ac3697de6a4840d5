#include "Names.h"

#include <cstdio>
#include <utility>

#include "runtime/Text.h"

namespace koblib {

std::size_t widthOf(NameKind kind) {
    switch (kind) {
        case NameKind::Application:
            return kApplicationWidth;
        case NameKind::Group:
            return kGroupWidth;
        case NameKind::User:
        case NameKind::Procedure:
        case NameKind::UnderscoreName:
            return 255;
        case NameKind::Control:
            return 41;
        case NameKind::Module:
            return 40;
        case NameKind::CompanyCode:
            return 10;
        case NameKind::Description:
            return 60;
    }
    return 0;
}

std::string_view labelOf(NameKind kind) {
    switch (kind) {
        case NameKind::Application:
            return "application code";
        case NameKind::Group:
            return "group";
        case NameKind::User:
            return "user";
        case NameKind::Procedure:
            return "procedure";
        case NameKind::Control:
            return "control";
        case NameKind::Module:
            return "module";
        case NameKind::UnderscoreName:
            return "underscore name";
        case NameKind::CompanyCode:
            return "company code";
        case NameKind::Description:
            return "description";
    }
    return "name";
}

namespace {

// Users are compared exactly, so their trailing blanks count.
std::string_view stored(NameKind kind, std::string_view text) {
    return kind == NameKind::User ? std::string_view(text.substr(0, text.find('\0')))
                                  : rt::rtrim(text);
}

bool mayBeEmpty(NameKind kind) {
    // A blank application code is what a host without one passes; a module,
    // underscore name or description may be left out.
    return kind == NameKind::Application || kind == NameKind::Module ||
           kind == NameKind::UnderscoreName || kind == NameKind::Description;
}

}  // namespace

std::optional<std::string> refusal(NameKind kind, std::string_view text) {
    const auto value = stored(kind, text);
    if (value.empty() && !mayBeEmpty(kind))
        return "koblib: the " + std::string(labelOf(kind)) + " cannot be empty";
    if (value.size() > widthOf(kind))
        return "koblib: the " + std::string(labelOf(kind)) + " " + quoted(value) +
               " is longer than its " + std::to_string(widthOf(kind)) +
               " characters; it is refused, not cut";
    return std::nullopt;
}

bool fits(NameKind kind, std::string_view text) {
    return stored(kind, text).size() <= widthOf(kind);
}

std::string applicationCode(std::string_view text) {
    return std::string(rt::rtrim(text));
}

std::string groupCode(std::string_view text) {
    return std::string(rt::rtrim(text));
}

std::string userName(std::string_view text) {
    return std::string(stored(NameKind::User, text));
}

std::string plainName(std::string_view text) {
    return std::string(rt::rtrim(text));
}

std::string nameKey(std::string_view text) {
    return rt::upper(rt::rtrim(text));
}

namespace {

// The bytes quoted() writes as a backslash and a letter, with the letter.
constexpr std::pair<char, char> kEscapes[] = {
    {'\\', '\\'}, {'"', '"'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}};

std::optional<char> escapeLetter(char byte) {
    for (const auto& [escaped, letter] : kEscapes)
        if (escaped == byte) return letter;
    return std::nullopt;
}

}  // namespace

std::optional<char> escapedByte(char letter) {
    for (const auto& [escaped, named] : kEscapes)
        if (named == letter) return escaped;
    return std::nullopt;
}

std::string quoted(std::string_view cp1252) {
    std::string out = "\"";
    for (const char c : cp1252) {
        const auto byte = static_cast<unsigned char>(c);
        if (const auto letter = escapeLetter(c)) {
            out += '\\';
            out += *letter;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += rt::toUtf8(std::string_view(&c, 1));
        }
    }
    return out + "\"";
}

}  // namespace koblib
