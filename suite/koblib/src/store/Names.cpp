#include "Names.h"

#include <cstdio>
#include <utility>

#include "runtime/Text.h"

namespace koblib {
namespace {

// Each kind of name with its field width, its label in messages, and
// whether it may be empty: a blank application code is what a host without
// one passes; a module, underscore name or description may be left out.
struct NameRule {
    NameKind kind;
    std::size_t width;
    std::string_view label;
    bool mayBeEmpty;
};
constexpr NameRule kNameRules[] = {
    {NameKind::Application, kApplicationWidth, "application code", true},
    {NameKind::Group, kGroupWidth, "group", false},
    {NameKind::User, 255, "user", false},
    {NameKind::Procedure, 255, "procedure", false},
    {NameKind::Control, 41, "control", false},
    {NameKind::Module, 40, "module", true},
    {NameKind::UnderscoreName, 255, "underscore name", true},
    {NameKind::CompanyCode, 10, "company code", false},
    {NameKind::Description, 60, "description", true},
    {NameKind::MenuKey, 128, "menu key", false},
};
// For a value outside the enum.
constexpr NameRule kUnknownName = {NameKind::Description, 0, "name", false};

const NameRule& ruleOf(NameKind kind) {
    for (const auto& rule : kNameRules)
        if (rule.kind == kind) return rule;
    return kUnknownName;
}

// Users are compared exactly, so their trailing blanks count.
std::string_view stored(NameKind kind, std::string_view text) {
    return kind == NameKind::User ? std::string_view(text.substr(0, text.find('\0')))
                                  : rt::rtrim(text);
}

}  // namespace

std::size_t widthOf(NameKind kind) {
    return ruleOf(kind).width;
}

std::string_view labelOf(NameKind kind) {
    return ruleOf(kind).label;
}

std::optional<std::string> refusal(NameKind kind, std::string_view text) {
    const auto value = stored(kind, text);
    if (value.empty() && !ruleOf(kind).mayBeEmpty)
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
