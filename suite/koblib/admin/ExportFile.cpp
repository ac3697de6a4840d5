#include "ExportFile.h"

#include <optional>

#include "Names.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

constexpr std::string_view kHeader = "koblib-store 1";

std::string every(const std::optional<std::string>& text) {
    return text ? quoted(*text) : "*";
}

std::string rightsWords(const Rights& rights) {
    std::string words;
    auto add = [&](bool on, const char* word) {
        if (!on) return;
        if (!words.empty()) words += ",";
        words += word;
    };
    add(rights.add, "add");
    add(rights.change, "change");
    add(rights.remove, "delete");
    add(rights.viewOnly, "view-only");
    return words.empty() ? "run" : words;
}

std::string grantee(const Grantee& g) {
    switch (g.kind) {
        case GranteeKind::User:
            return "user " + quoted(g.name);
        case GranteeKind::Group:
            return "group " + quoted(g.name);
        case GranteeKind::Everyone:
            return "everyone";
    }
    return "everyone";
}

std::string settingToken(const std::string& stored) {
    for (const auto setting : kControlSettings)
        if (setting != ControlSetting::Unrestricted && settingText(setting) == stored)
            return std::string(settingWord(setting));
    return quoted(stored);
}

// The tokens of one line: bare words, quoted texts (unescaped, Windows-1252).
struct Token {
    bool quoted = false;
    std::string text;
};

// Reads one line into tokens; the reason when it cannot.
std::variant<std::vector<Token>, std::string> tokens(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) return out;
        if (line[i] != '"') {
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"') ++i;
            out.push_back({false, std::string(line.substr(start, i - start))});
            continue;
        }
        ++i;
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
            switch (e) {
                case '\\':
                case '"':
                    utf8 += e;
                    break;
                case 't':
                    utf8 += '\t';
                    break;
                case 'n':
                    utf8 += '\n';
                    break;
                case 'r':
                    utf8 += '\r';
                    break;
                case 'x': {
                    const auto hex = line.substr(i, 2);
                    if (hex.size() != 2 ||
                        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                        return std::string("\\x is not followed by two hexadecimal digits");
                    utf8 += static_cast<char>(std::stoi(std::string(hex), nullptr, 16));
                    i += 2;
                    break;
                }
                default:
                    return "unknown escape \\" + std::string(1, e);
            }
        }
        if (!closed) return std::string("a text has no closing quote");
        const std::string cp1252 = rt::fromUtf8(utf8);
        if (rt::toUtf8(cp1252) != utf8)
            return "the text " + quoted(cp1252) +
                   " holds characters that Windows-1252 cannot hold, or is not UTF-8";
        out.push_back({true, cp1252});
        if (i < line.size() && line[i] != ' ' && line[i] != '\t')
            return std::string("a text is followed by something other than a space");
    }
}

// Reads the tokens of one row, left to right, saying what it expected.
class Row {
  public:
    explicit Row(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    const std::string& problem() const { return problem_; }
    bool ok() const { return problem_.empty(); }

    std::string text(std::string_view what) {
        const Token* t = next(what);
        if (t && !t->quoted)
            fail("expected the " + std::string(what) + " in double quotes, found " + t->text);
        return t ? t->text : std::string();
    }
    // A quoted text, or * for every one.
    std::optional<std::string> textOrEvery(std::string_view what) {
        const Token* t = next(what);
        if (!t) return std::nullopt;
        if (!t->quoted && t->text == "*") return std::nullopt;
        if (!t->quoted)
            fail("expected the " + std::string(what) + " in double quotes or *, found " + t->text);
        return t->text;
    }
    // A quoted text, or - for none.
    std::optional<std::string> textOrNone(std::string_view what) {
        const Token* t = next(what);
        if (!t) return std::nullopt;
        if (!t->quoted && t->text == "-") return std::nullopt;
        if (!t->quoted)
            fail("expected the " + std::string(what) + " in double quotes or -, found " + t->text);
        return t->text;
    }
    Grantee grantee(bool mayBeGroup) {
        const Token* t = next("whom it is for");
        if (!t) return {};
        if (!t->quoted && t->text == "everyone") return Grantee::everyone();
        if (!t->quoted && t->text == "user") return Grantee::user(text("user"));
        if (!t->quoted && t->text == "group" && mayBeGroup) return Grantee::group(text("group"));
        fail(std::string("expected ") + (mayBeGroup ? "user, group" : "user") +
             " or everyone, found " + t->text);
        return {};
    }
    Rights rights() {
        const Token* t = next("rights");
        Rights r;
        if (!t) return r;
        if (t->quoted) {
            fail("expected the rights as words, found a text");
            return r;
        }
        if (t->text == "run") return r;
        std::size_t start = 0;
        while (start <= t->text.size()) {
            const std::size_t comma = t->text.find(',', start);
            const std::string word = t->text.substr(start, comma - start);
            if (word == "add" && !r.add)
                r.add = true;
            else if (word == "change" && !r.change)
                r.change = true;
            else if (word == "delete" && !r.remove)
                r.remove = true;
            else if (word == "view-only" && !r.viewOnly)
                r.viewOnly = true;
            else
                fail("expected rights among add,change,delete,view-only or run, found " + t->text);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return r;
    }
    std::string setting() {
        const Token* t = next("setting");
        if (!t) return {};
        if (t->quoted) return t->text;
        const auto setting = settingFromWord(t->text);
        if (!setting || *setting == ControlSetting::Unrestricted) {
            fail("expected hidden, disabled, request2 or two characters in quotes, found " +
                 t->text);
            return {};
        }
        return settingText(*setting);
    }
    void end() {
        if (ok() && at_ < tokens_.size())
            fail("unexpected " +
                 (tokens_[at_].quoted ? quoted(tokens_[at_].text) : tokens_[at_].text) +
                 " at the end");
    }

  private:
    const Token* next(std::string_view what) {
        if (!ok()) return nullptr;
        if (at_ >= tokens_.size()) {
            fail("the " + std::string(what) + " is missing");
            return nullptr;
        }
        return &tokens_[at_++];
    }
    void fail(std::string why) {
        if (ok()) problem_ = std::move(why);
    }

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    std::string problem_;
};

}  // namespace

std::string writeExport(const StoreContents& c) {
    std::string out = std::string(kHeader) + "\n";
    out += "# A KOBLIB security store. Texts are in double quotes; * is every one.\n";
    for (const auto& g : c.groups)
        out += "group " + quoted(g.code) + " " + quoted(g.description) + "\n";
    for (const auto& u : c.users)
        out += "user " + quoted(u.name) + " " + (u.group ? quoted(*u.group) : "-") + "\n";
    for (const auto& g : c.grants)
        out += "grant " + grantee(g.scope.grantee) + " " + every(g.scope.application) + " " +
               every(g.scope.procedure) + " " + rightsWords(g.rights) + "\n";
    for (const auto& p : c.procedures)
        out += "procedure " + quoted(p.application) + " " + quoted(p.name) + " " +
               quoted(p.module) + " " + quoted(p.underscoreName) + "\n";
    for (const auto& s : c.secured)
        out += "security " + quoted(s.application) + " " + quoted(s.procedure) + "\n";
    for (const auto& r : c.controls)
        out += "control " + quoted(r.application) + " " + quoted(r.group) + " " +
               quoted(r.procedure) + " " + quoted(r.control) + " " + settingToken(r.setting) + "\n";
    for (const auto& co : c.companies)
        out += "company " + quoted(co.code) + " " + quoted(co.name) + "\n";
    for (const auto& a : c.access)
        out += "access " + (a.user ? "user " + quoted(*a.user) : std::string("everyone")) + " " +
               quoted(a.company) + "\n";
    return out;
}

Outcome<std::vector<ExportEntry>> readExport(std::string_view text) {
    std::vector<ExportEntry> entries;
    bool headerSeen = false;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto refuse = [&](const std::string& why) {
            return Failure{FailureKind::Refused,
                           "koblib: line " + std::to_string(number) + ": " + why};
        };
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        if (!headerSeen) {
            if (line != kHeader)
                return refuse("expected \"" + std::string(kHeader) +
                              "\": this is not a KOBLIB store export of a kind this tool knows");
            headerSeen = true;
            continue;
        }
        auto read = tokens(line);
        if (auto* why = std::get_if<std::string>(&read)) return refuse(*why);
        auto words = std::get<std::vector<Token>>(std::move(read));
        if (words.front().quoted) return refuse("a row starts with a word, not a text");
        const std::string kind = words.front().text;
        words.erase(words.begin());
        Row row(std::move(words));
        ExportEntry entry{number, Group{}};
        if (kind == "group") {
            Group g;
            g.code = row.text("group");
            g.description = row.text("description");
            entry.row = g;
        } else if (kind == "user") {
            User u;
            u.name = row.text("user");
            u.group = row.textOrNone("group");
            entry.row = u;
        } else if (kind == "grant") {
            Grant g;
            g.scope.grantee = row.grantee(true);
            g.scope.application = row.textOrEvery("application");
            g.scope.procedure = row.textOrEvery("procedure");
            g.rights = row.rights();
            entry.row = g;
        } else if (kind == "procedure") {
            KnownProcedure p;
            p.application = row.text("application");
            p.name = row.text("procedure");
            p.module = row.text("module");
            p.underscoreName = row.text("underscore name");
            entry.row = p;
        } else if (kind == "security") {
            SecuredProcedure s;
            s.application = row.text("application");
            s.procedure = row.text("procedure");
            entry.row = s;
        } else if (kind == "control") {
            ControlRule r;
            r.application = row.text("application");
            r.group = row.text("group");
            r.procedure = row.text("procedure");
            r.control = row.text("control");
            r.setting = row.setting();
            entry.row = r;
        } else if (kind == "company") {
            Company c;
            c.code = row.text("company code");
            c.name = row.text("company name");
            entry.row = c;
        } else if (kind == "access") {
            CompanyAccess a;
            const Grantee who = row.grantee(false);
            if (who.kind == GranteeKind::User) a.user = who.name;
            a.company = row.text("company code");
            entry.row = a;
        } else {
            return refuse("unknown row " + kind +
                          "; rows are group, user, grant, procedure, security, control, company "
                          "and access");
        }
        row.end();
        if (!row.ok()) return refuse(row.problem());
        entries.push_back(std::move(entry));
    }
    if (!headerSeen)
        return Failure{FailureKind::Refused,
                       "koblib: the file is empty: expected \"" + std::string(kHeader) + "\""};
    return entries;
}

}  // namespace koblib
