#pragma once

// The rows a security store holds, as plain values in Windows-1252. The
// store reads and writes them; the administration tool lists, exports and
// imports them. Names are as given; "every" scopes have no value.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koblib {

struct Rights {
    bool add = false;
    bool change = false;
    bool remove = false;
    bool viewOnly = false;

    friend bool operator==(const Rights&, const Rights&) = default;
};

// Whom a grant is for.
enum class GranteeKind : std::uint8_t { User, Group, Everyone };

struct Grantee {
    GranteeKind kind = GranteeKind::Everyone;
    std::string name;  // empty for everyone

    static Grantee user(std::string name) { return {GranteeKind::User, std::move(name)}; }
    static Grantee group(std::string code) { return {GranteeKind::Group, std::move(code)}; }
    static Grantee everyone() { return {}; }
    friend auto operator<=>(const Grantee&, const Grantee&) = default;
};

// "user", "group" or "everyone", as the store and the tool write the kind.
std::string_view kindWord(GranteeKind kind);
// The kind a word names; everyone for any other word.
GranteeKind kindFromWord(std::string_view word);
// user "ana", group "ADM" or everyone: a grantee in a message or an export.
std::string describe(const Grantee& grantee);

// What a grant is for. No application or procedure means every one.
struct GrantScope {
    Grantee grantee;
    std::optional<std::string> application;
    std::optional<std::string> procedure;
    friend bool operator==(const GrantScope&, const GrantScope&) = default;
};

struct Grant {
    GrantScope scope;
    Rights rights;
    friend bool operator==(const Grant&, const Grant&) = default;
};

struct Group {
    std::string code;
    std::string description;
    friend bool operator==(const Group&, const Group&) = default;
};

struct User {
    std::string name;
    std::optional<std::string> group;
    friend bool operator==(const User&, const User&) = default;
};

struct KnownProcedure {
    std::string application;
    std::string name;
    std::string module;
    std::string underscoreName;
    friend bool operator==(const KnownProcedure&, const KnownProcedure&) = default;
};

// Procedure security is defined for this procedure in this application.
struct SecuredProcedure {
    std::string application;
    std::string procedure;
    friend bool operator==(const SecuredProcedure&, const SecuredProcedure&) = default;
};

// The two characters LEERSCC answers for a control of a procedure and a group.
struct ControlRule {
    std::string application;
    std::string group;
    std::string procedure;
    std::string control;
    std::string setting;
    friend bool operator==(const ControlRule&, const ControlRule&) = default;
};

struct Company {
    std::string code;
    std::string name;
    friend bool operator==(const Company&, const Company&) = default;
};

// A user (or, with none, every user) may reach a company.
struct CompanyAccess {
    std::optional<std::string> user;
    std::string company;
    friend bool operator==(const CompanyAccess&, const CompanyAccess&) = default;
};

// Everything a store holds, each list in the store's own order.
struct StoreContents {
    std::vector<Group> groups;
    std::vector<User> users;
    std::vector<Grant> grants;
    std::vector<KnownProcedure> procedures;
    std::vector<SecuredProcedure> secured;
    std::vector<ControlRule> controls;
    std::vector<Company> companies;
    std::vector<CompanyAccess> access;
    friend bool operator==(const StoreContents&, const StoreContents&) = default;
};

// Calls `each` with every list of the contents, in the order above: a row
// comes after the rows it refers to, as an import needs them.
template <class Each>
void forEachList(const StoreContents& c, Each&& each) {
    each(c.groups);
    each(c.users);
    each(c.grants);
    each(c.procedures);
    each(c.secured);
    each(c.controls);
    each(c.companies);
    each(c.access);
}

// The settings a person chooses from, and the two characters each is stored as.
enum class ControlSetting : std::uint8_t {
    Unrestricted,   // nothing stored
    Hidden,         // "1 "
    Disabled,       // "1D"
    DisabledOnTwo,  // "2X": disabled when the window runs with request 2
};
inline constexpr ControlSetting kControlSettings[] = {
    ControlSetting::Unrestricted, ControlSetting::Hidden, ControlSetting::Disabled,
    ControlSetting::DisabledOnTwo};

// "  ", "1 ", "1D" or "2X".
std::string settingText(ControlSetting setting);
// How the menu reads two stored characters (blank when missing).
ControlSetting settingOf(std::string_view stored);
// "unrestricted", "hidden", "disabled", "request2": the tool's words.
std::string_view settingWord(ControlSetting setting);
std::optional<ControlSetting> settingFromWord(std::string_view word);

// Rights as the tool writes them: add, change, delete and view-only joined
// by commas, in that order, or "run" for none of them.
std::string rightsWords(const Rights& rights);
// Whether a right may be named twice when rights are read from words.
enum class Repeats : std::uint8_t { Allowed, Refused };
// The rights the words name, in any order; none when a word is not a right
// (or, with Repeats::Refused, names one already named).
std::optional<Rights> rightsFromWords(std::string_view words, Repeats repeats);

}  // namespace koblib
