/*
 * Turns the contents of a security store into lines of text and reads such lines back into rows.
 * Writing passes each row through a Line; reading splits a line with tokens() and passes the
 * result through a Row, and both go through the same fields() overloads, so one field order serves
 * both directions. readExport then builds a key for each row with keyOf() and refuses a key
 * already seen for that kind. Reading stops at the first bad line, and no rows are returned in
 * that case.
 */
#include "ExportFile.h"

#include <concepts>
#include <iterator>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>

#include "Names.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

// Written as the first line and compared whole when reading, so changing it makes files with the
// old text refused.
constexpr std::string_view kHeader = "koblib-store 1";

// Gives a stored setting its bare word when it has one here. Unrestricted is left out, as
// Row::setting leaves it out, so its stored text goes out in quotes like any other text without a
// word.
std::string settingToken(const std::string& stored) {
    for (const auto setting : kControlSettings)
        if (setting != ControlSetting::Unrestricted && settingText(setting) == stored)
            return std::string(settingWord(setting));
    return quoted(stored);
}

// The tokens of one line: bare words, quoted texts (unescaped, Windows-1252).
struct Token {
    // Keeps "everyone", "*" and "-" in quotes, which are names, apart from the same bare words,
    // which have a meaning of their own.
    bool quoted = false;
    std::string text;
};

// Reads one line into tokens; the reason when it cannot.
std::variant<std::vector<Token>, std::string> tokens(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Trailing blanks end here too, so they add no token.
        if (i >= line.size()) return out;
        if (line[i] != '"') {
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"') ++i;
            // Never empty, since the character at start is neither a blank nor a quote. A quote
            // also ends a word, so user"ana" reads as the word user and the text ana.
            out.push_back({false, std::string(line.substr(start, i - start))});
            continue;
        }
        ++i;
        // Collects the text as UTF-8, escapes included, and converts it only once the text is
        // closed. So \xC3\xB1 gives two bytes that together become the single Windows-1252
        // character ñ.
        std::string utf8;
        bool closed = false;
        while (i < line.size()) {
            const char c = line[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\') {
                utf8 += c;
                continue;
            }
            if (i >= line.size()) return std::string("a text ends in the middle of an escape");
            const char e = line[i++];
            if (const auto byte = escapedByte(e)) {
                utf8 += *byte;
                continue;
            }
            if (e != 'x') return "unknown escape \\" + std::string(1, e);
            // Near the end of the line substr gives fewer than two characters instead of throwing,
            // as i is at most the line's size; the size test below catches that.
            const auto hex = line.substr(i, 2);
            if (hex.size() != 2 ||
                hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                return std::string("\\x is not followed by two hexadecimal digits");
            // Both characters are known to be hexadecimal digits by now, so stoi cannot throw: C3
            // gives 195, stored as one byte.
            utf8 += static_cast<char>(std::stoi(std::string(hex), nullptr, 16));
            i += 2;
        }
        if (!closed) return std::string("a text has no closing quote");
        // Converting there and back shows any loss: if the bytes that return differ from those
        // read, the text is refused rather than stored as another name.
        const std::string cp1252 = rt::fromUtf8(utf8);
        if (rt::toUtf8(cp1252) != utf8)
            return "the text " + quoted(cp1252) +
                   " holds characters that Windows-1252 cannot hold, or is not UTF-8";
        // An empty text still makes a token, so "" counts as a value that was given.
        out.push_back({true, cp1252});
        // Two texts need a blank between them: "ana""ADM" is refused, not joined or split.
        if (i < line.size() && line[i] != ' ' && line[i] != '\t')
            return std::string("a text is followed by something other than a space");
    }
}

// Reads the tokens of one row, left to right, saying what it expected.
class Row {
  public:
    explicit Row(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // Holds the first problem only. Once it is set, next() gives no more tokens, so fields() can
    // run to its end without checking after each call; the caller must test ok() before using the
    // values.
    const std::string& problem() const { return problem_; }
    bool ok() const { return problem_.empty(); }

    void text(std::string& into, std::string_view what) {
        const Token* t = next(what);
        if (t && !t->quoted)
            fail("expected the " + std::string(what) + " in double quotes, found " + t->text);
        into = t ? t->text : std::string();
    }
    // A quoted text, or the bare word `absent` (* or -) for no value.
    void textOr(std::string_view absent, std::optional<std::string>& into, std::string_view what) {
        // Reset first, so that the absent word and a failure both leave no value behind.
        into.reset();
        const Token* t = next(what);
        if (!t || (!t->quoted && t->text == absent)) return;
        if (!t->quoted)
            fail("expected the " + std::string(what) + " in double quotes or " +
                 std::string(absent) + ", found " + t->text);
        into = t->text;
    }
    void grantee(Grantee& into) { into = whom(Whom::AnyGrantee); }
    // Company access: user "name" or everyone, who has no user.
    void user(std::optional<std::string>& into) {
        const Grantee who = whom(Whom::UserOrEveryone);
        // A failed whom() ends up here as no user, which reads like everyone; only ok() tells the
        // two apart.
        into = who.kind == GranteeKind::User ? std::optional(who.name) : std::nullopt;
    }
    // Rights are written once each, so a file naming one twice was not written so.
    void rights(Rights& into) {
        const Token* t = next("rights");
        if (!t) return;
        if (t->quoted) {
            fail("expected the rights as words, found a text");
            return;
        }
        // Repeats::Refused makes a list such as add,add a problem of this row instead of folding
        // it into one right.
        if (const auto rights = rightsFromWords(t->text, Repeats::Refused))
            into = *rights;
        else
            fail("expected rights among add,change,delete,view-only or run, found " + t->text);
    }
    void setting(std::string& into) {
        const Token* t = next("setting");
        if (!t) return;
        if (t->quoted) {
            into = t->text;
            return;
        }
        const auto setting = settingFromWord(t->text);
        if (!setting || *setting == ControlSetting::Unrestricted) {
            fail("expected hidden, disabled, request2 or two characters in quotes, found " +
                 t->text);
            return;
        }
        // Keeps the stored form of the setting, not its word, so a bare word and a quoted text
        // fill the field with the same kind of value.
        into = settingText(*setting);
    }
    // Call after the last field. It turns leftover tokens into a problem: company "01" "Main" "x"
    // fails with the third text named.
    void end() {
        if (ok() && at_ < tokens_.size())
            fail("unexpected " +
                 (tokens_[at_].quoted ? quoted(tokens_[at_].text) : tokens_[at_].text) +
                 " at the end");
    }

  private:
    enum class Whom : std::uint8_t { AnyGrantee, UserOrEveryone };

    // Reads one token for everyone, two for user or group. Where groups are not allowed, access
    // group "ADM" "01" fails with "expected user or everyone, found group".
    Grantee whom(Whom allowed) {
        const bool mayBeGroup = allowed == Whom::AnyGrantee;
        const Token* t = next("whom it is for");
        if (!t) return {};
        if (!t->quoted && t->text == "everyone") return Grantee::everyone();
        if (!t->quoted && t->text == "user") return Grantee::user(readText("user"));
        if (!t->quoted && t->text == "group" && mayBeGroup)
            return Grantee::group(readText("group"));
        fail(std::string("expected ") + (mayBeGroup ? "user, group" : "user") +
             " or everyone, found " + t->text);
        return {};
    }
    std::string readText(std::string_view what) {
        std::string value;
        text(value, what);
        return value;
    }
    // Gives the next token and moves past it, or null once the row has a problem; a missing token
    // becomes that problem. For company "01" the second call reports that the company name is
    // missing. The pointer stays good because tokens_ is not changed after construction.
    const Token* next(std::string_view what) {
        if (!ok()) return nullptr;
        if (at_ >= tokens_.size()) {
            fail("the " + std::string(what) + " is missing");
            return nullptr;
        }
        return &tokens_[at_++];
    }
    void fail(std::string why) {
        // The first reason wins, as later ones would only follow from it.
        if (ok()) problem_ = std::move(why);
    }

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    // Empty means no problem, so fail() must be given a text that is not empty.
    std::string problem_;
};

// One line being written: the calls of Row, the other way round.
class Line {
  public:
    explicit Line(std::string_view word) : line_(word) {}

    const std::string& written() const { return line_; }

    // The description is for Row's messages; it is taken here, unnamed, only so that fields() can
    // make the same call on either class.
    void text(const std::string& value, std::string_view) { add(quoted(value)); }
    void textOr(std::string_view absent, const std::optional<std::string>& value,
                std::string_view) {
        add(value ? quoted(*value) : std::string(absent));
    }
    // The text describe() gives must be what Row::whom reads: everyone, or user or group and a
    // quoted name.
    void grantee(const Grantee& value) { add(describe(value)); }
    void user(const std::optional<std::string>& value) {
        add(describe(value ? Grantee::user(*value) : Grantee::everyone()));
    }
    void rights(const Rights& value) { add(rightsWords(value)); }
    void setting(const std::string& value) { add(settingToken(value)); }

  private:
    void add(const std::string& token) { line_ += " " + token; }

    std::string line_;
};

using AnyRow = decltype(ExportEntry::row);

// The word each row's line starts with, in the order of AnyRow's types.
constexpr std::string_view kWords[] = {"group",    "user",    "grant",   "procedure",
                                       "security", "control", "company", "access"};
// Catches a row type added without its word, but not words in the wrong order; that would label
// rows with another kind's word.
static_assert(std::size(kWords) == std::variant_size_v<AnyRow>);

// Walks AnyRow's types until one is T: for Grant it passes Group and User and stops at index 2,
// "grant". A type that is not in AnyRow fails to compile.
template <class T, std::size_t I = 0>
constexpr std::string_view wordOf() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, AnyRow>, T>)
        return kWords[I];
    else
        return wordOf<T, I + 1>();
}

// Both stand bare in a line. An application really named * is written in quotes and so stays a
// name.
constexpr std::string_view kEvery = "*";
constexpr std::string_view kNone = "-";

// Each row's fields in the order its line holds them, once for reading
// (with a Row) and writing (with a Line), so that the two cannot disagree.
template <class R, class T>
concept RowOf = std::same_as<std::remove_const_t<R>, T>;

// Writing passes a const row and reading one that can be changed; RowOf drops the const so that
// one overload takes both. Changing the order of calls in an overload changes the file format.
void fields(auto& f, RowOf<Group> auto& g) {
    f.text(g.code, "group");
    f.text(g.description, "description");
}
void fields(auto& f, RowOf<User> auto& u) {
    f.text(u.name, "user");
    f.textOr(kNone, u.group, "group");
}
void fields(auto& f, RowOf<Grant> auto& g) {
    f.grantee(g.scope.grantee);
    f.textOr(kEvery, g.scope.application, "application");
    f.textOr(kEvery, g.scope.procedure, "procedure");
    f.rights(g.rights);
}
void fields(auto& f, RowOf<KnownProcedure> auto& p) {
    f.text(p.application, "application");
    f.text(p.name, "procedure");
    f.text(p.module, "module");
    f.text(p.underscoreName, "underscore name");
}
void fields(auto& f, RowOf<SecuredProcedure> auto& s) {
    f.text(s.application, "application");
    f.text(s.procedure, "procedure");
}
void fields(auto& f, RowOf<ControlRule> auto& r) {
    f.text(r.application, "application");
    f.text(r.group, "group");
    f.text(r.procedure, "procedure");
    f.text(r.control, "control");
    f.setting(r.setting);
}
void fields(auto& f, RowOf<Company> auto& c) {
    f.text(c.code, "company code");
    f.text(c.name, "company name");
}
void fields(auto& f, RowOf<CompanyAccess> auto& a) {
    f.user(a.user);
    f.text(a.company, "company code");
}

// What names a row: a store holds one row of a kind for each key, so a file
// giving one twice would have its last row silently win. The fields are
// compared as the store compares them (codes without their trailing blanks,
// procedure and control names by their folded key).
struct RowKey {
    std::string_view what;  // for the message
    std::vector<std::optional<std::string>> fields;
};

// No value stays no value instead of becoming an empty key, so a grant for every application does
// not clash with one whose application is an empty text.
std::optional<std::string> optionalKey(const std::optional<std::string>& value,
                                       std::string (*key)(std::string_view)) {
    return value ? std::optional(key(*value)) : std::nullopt;
}

// Everyone has no name and gives an empty key; the grantee's kind, kept beside it in the grant's
// key, tells it apart from a user or group.
std::string granteeKey(const Grantee& who) {
    if (who.kind == GranteeKind::User) return userName(who.name);
    return who.kind == GranteeKind::Group ? groupCode(who.name) : std::string();
}

RowKey keyOf(const Group& g) {
    return {"a group with the same code", {groupCode(g.code)}};
}
RowKey keyOf(const User& u) {
    return {"a user with the same name", {userName(u.name)}};
}
// The rights are not part of the key, so two lines that differ only in their rights are
// duplicates. The kind is, so user "ADM" and group "ADM" may each have a grant.
RowKey keyOf(const Grant& g) {
    return {"a grant to the same grantee for the same application and procedure",
            {std::string(kindWord(g.scope.grantee.kind)), granteeKey(g.scope.grantee),
             optionalKey(g.scope.application, applicationCode),
             optionalKey(g.scope.procedure, nameKey)}};
}
RowKey keyOf(const KnownProcedure& p) {
    return {"a procedure of the same application and name",
            {applicationCode(p.application), nameKey(p.name)}};
}
RowKey keyOf(const SecuredProcedure& s) {
    return {"security for the same application and procedure",
            {applicationCode(s.application), nameKey(s.procedure)}};
}
RowKey keyOf(const ControlRule& r) {
    return {"a control setting for the same application, group, procedure and control",
            {applicationCode(r.application), groupCode(r.group), nameKey(r.procedure),
             nameKey(r.control)}};
}
RowKey keyOf(const Company& c) {
    return {"a company with the same code", {plainName(c.code)}};
}
RowKey keyOf(const CompanyAccess& a) {
    return {"access for the same user (or everyone) to the same company",
            {optionalKey(a.user, userName), plainName(a.company)}};
}

template <class T>
void writeRows(std::string& out, const std::vector<T>& rows) {
    for (const auto& row : rows) {
        Line line(wordOf<T>());
        fields(line, row);
        out += line.written() + "\n";
    }
}

// True means the word matched, not that the fields were good: a bad field is left in row for the
// caller to find with ok().
template <class T>
bool readRowAs(std::string_view word, Row& row, AnyRow& into) {
    if (word != wordOf<T>()) return false;
    T value;
    fields(row, value);
    into = std::move(value);
    return true;
}

// Reads the row the word names; false when no row starts with that word.
template <std::size_t... I>
bool readRow(std::string_view word, Row& row, AnyRow& into, std::index_sequence<I...>) {
    // The fold stops at the first type whose word matches, so the tokens are read by one type
    // only.
    return (readRowAs<std::variant_alternative_t<I, AnyRow>>(word, row, into) || ...);
}

}  // namespace

std::string writeExport(const StoreContents& c) {
    std::string out = std::string(kHeader) + "\n";
    out += "# A KOBLIB security store. Texts are in double quotes; * is every one.\n";
    // The lambda is generic because each list holds another row type, from which writeRows picks
    // the word and the fields.
    forEachList(c, [&](const auto& rows) { writeRows(out, rows); });
    return out;
}

Outcome<std::vector<ExportEntry>> readExport(std::string_view text) {
    std::vector<ExportEntry> entries;
    // The line of each row's key, by the row's kind.
    std::map<std::pair<std::size_t, std::vector<std::optional<std::string>>>, int> lineOfKey;
    bool headerSeen = false;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Steps over the line break. After a last line without one, start lies past the end and
        // the loop stops; a file that ends in a line break gives no extra empty line.
        start = end + 1;
        ++number;
        // Lets files with Windows line ends through, whose header would otherwise not match.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto refuse = [&](const std::string& why) {
            return Failure{FailureKind::Refused,
                           "koblib: line " + std::to_string(number) + ": " + why};
        };
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        if (!headerSeen) {
            // The whole line must match, so even a blank before or after the header is refused.
            // Only blank lines and comments may come first.
            if (line != kHeader)
                return refuse("expected \"" + std::string(kHeader) +
                              "\": this is not a KOBLIB store export of a kind this tool knows");
            headerSeen = true;
            continue;
        }
        auto read = tokens(line);
        if (auto* why = std::get_if<std::string>(&read)) return refuse(*why);
        auto words = std::get<std::vector<Token>>(std::move(read));
        // There is at least one token here, as a line of blanks alone was skipped above.
        if (words.front().quoted) return refuse("a row starts with a word, not a text");
        const std::string kind = words.front().text;
        words.erase(words.begin());
        Row row(std::move(words));
        // The Group is only a placeholder until readRow puts in the row that was read.
        ExportEntry entry{number, Group{}};
        if (!readRow(kind, row, entry.row, std::make_index_sequence<std::variant_size_v<AnyRow>>()))
            return refuse("unknown row " + kind +
                          "; rows are group, user, grant, procedure, security, control, company "
                          "and access");
        // Must follow readRow, which takes the row's own tokens; whatever is left is too much.
        row.end();
        if (!row.ok()) return refuse(row.problem());
        const RowKey key = std::visit([](const auto& r) { return keyOf(r); }, entry.row);
        const auto [earlier, added] =
            lineOfKey.try_emplace({entry.row.index(), key.fields}, number);
        if (!added)
            return refuse(std::string(key.what) + " as line " + std::to_string(earlier->second) +
                          "; a file gives each once");
        entries.push_back(std::move(entry));
    }
    // Also reached by a file with nothing but blank lines and comments. A header without rows is
    // accepted and gives an empty list.
    if (!headerSeen)
        return Failure{FailureKind::Refused,
                       "koblib: the file is empty: expected \"" + std::string(kHeader) + "\""};
    return entries;
}

}  // namespace koblib
