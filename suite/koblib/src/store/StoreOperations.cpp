/*
 * Carries out the operations on the security store as SQL with bound values, and turns the rows
 * back into Windows-1252 values. A name is first checked against its field, then brought to its
 * stored or folded form, converted to UTF-8 and bound; the statements go through session_. In the
 * security reads a name too long to be stored means nothing found, while the changes that check
 * names refuse it. Several changes take more than one statement and none of them opens a
 * transaction here, so the caller has to run them inside one, as StoreBackend does with
 * Access::Changing.
 */
#include "StoreOperations.h"

#include <charconv>
#include <functional>
#include <initializer_list>
#include <utility>

#include "GrantUnion.h"
#include "Names.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

// The conversion comes last: the helpers that fold and trim names are given Windows-1252, so
// callers pass their result here and not the other way round.
SqlValue utf8(std::string_view cp1252) {
    return rt::toUtf8(cp1252);
}

// A name that may be absent, in the form `stored` gives it, or NULL.
SqlValue utf8OrNull(const std::optional<std::string>& cp1252,
                    std::string (*stored)(std::string_view)) {
    // NULL has a meaning of its own in these columns: every application or every procedure in a
    // grant, no group for a user, every user in a company's access. An absent name must therefore
    // not turn into an empty one.
    return cp1252 ? utf8(stored(*cp1252)) : std::nullopt;
}

// NULL and empty text come out alike here. Columns where NULL carries a meaning are read with
// textOrNull instead.
std::string text(const SqlRow& row, std::size_t column) {
    return row[column] ? rt::fromUtf8(*row[column]) : std::string();
}

std::optional<std::string> textOrNull(const SqlRow& row, std::size_t column) {
    return row[column] ? std::optional(rt::fromUtf8(*row[column])) : std::nullopt;
}

// Integers and truth values come back as the text of a number.
bool isSet(const SqlRow& row, std::size_t column) {
    // NULL counts as false, and so does exactly "0"; other text counts as true.
    return row[column] && *row[column] != "0";
}

Failure refused(std::string reason) {
    return {FailureKind::Refused, std::move(reason)};
}

// Refuses the first name that cannot be stored; an absent name is not checked.
Outcome<Done> checkNames(
    std::initializer_list<std::pair<NameKind, std::optional<std::string_view>>> names) {
    for (const auto& [kind, name] : names)
        if (name)
            if (auto why = refusal(kind, *name)) return refused(std::move(*why));
    return Done{};
}

Outcome<Done> checkControlNames(std::string_view group, std::string_view control,
                                std::string_view procedure, std::string_view application) {
    return checkNames({{NameKind::Group, group},
                       {NameKind::Control, control},
                       {NameKind::Procedure, procedure},
                       {NameKind::Application, application}});
}

// A grantee's name as stored: a user exactly, a group without padding.
std::string granteeName(const Grantee& grantee) {
    // A name given along with Everyone is ignored, so two such grants can differ only by
    // application and procedure. A group's code takes the same form here as in addGroup, which
    // lets the grant query match it with the group_code of a user.
    switch (grantee.kind) {
        case GranteeKind::User:
            return userName(grantee.name);
        case GranteeKind::Group:
            return groupCode(grantee.name);
        case GranteeKind::Everyone:
            return "";
    }
    return "";
}

std::string describe(const GrantScope& scope) {
    return describe(scope.grantee) + " in " +
           (scope.application ? "application " + quoted(*scope.application)
                              : std::string("every application")) +
           " for " +
           (scope.procedure ? "procedure " + quoted(*scope.procedure)
                            : std::string("every procedure"));
}

// A scope's four values, in the order $1 (kind), $2 (grantee), $3
// (application) and $4 (procedure key).
std::vector<SqlValue> scopeValues(const GrantScope& scope) {
    // The procedure goes in as its folded key, so two spellings that fold alike mean one scope. A
    // grant to a group for every procedure of one application gives its kind, its code, the
    // application and NULL. The DELETE statements of grant and revoke and the INSERT of grant all
    // count on this order.
    return {std::string(kindWord(scope.grantee.kind)), utf8(granteeName(scope.grantee)),
            utf8OrNull(scope.application, applicationCode), utf8OrNull(scope.procedure, nameKey)};
}

SqlValue bit(bool value) {
    // Bound values are text, so a truth value is bound as a digit; isSet reads it back.
    return value ? "1" : "0";
}

}  // namespace

// The grant query takes $1 as the application, $2 as the user and $3 as the procedure key. Its
// first column ranks the grantee (0 the user, 1 the user's group, 2 everyone), the second is 1 for
// a grant on every procedure, and the third is 1 for one on every application. A user's own grant
// for this procedure in every application thus starts 0, 0, 1. For a user without a group the
// inner SELECT gives NULL, which equals nothing, so the group branches return no rows.
const ReadTexts& StoreOperations::tableTexts() {
    // The texts are matched to the fields of ReadTexts by position, so a text moved or inserted
    // here must follow the order of the fields. New favourites and starts get the highest ordinal
    // plus one, or 1 in an empty list. On a repeat the two differ: a favourite keeps its place,
    // while a start takes the new ordinal. With starts at 1, 2 and 3, repeating the one at 1 gives
    // it 4, and it is listed first.
    static const ReadTexts texts{
        // Each grantee's grants for the procedure and for every procedure,
        // each branch one search of grants_lookup; grantFor takes each
        // grantee's most specific row and the union of those.
        "SELECT 0, 0, CASE WHEN application IS NULL THEN 1 ELSE 0 END,"
        " may_add, may_change, may_delete, view_only"
        " FROM grants WHERE grantee_kind = 'user' AND grantee = $2 AND procedure_key = $3"
        " AND (application = $1 OR application IS NULL)"
        " UNION ALL SELECT 0, 1, CASE WHEN application IS NULL THEN 1 ELSE 0 END,"
        " may_add, may_change, may_delete, view_only"
        " FROM grants WHERE grantee_kind = 'user' AND grantee = $2 AND procedure_key IS NULL"
        " AND (application = $1 OR application IS NULL)"
        " UNION ALL SELECT 1, 0, CASE WHEN application IS NULL THEN 1 ELSE 0 END,"
        " may_add, may_change, may_delete, view_only"
        " FROM grants WHERE grantee_kind = 'group'"
        " AND grantee = (SELECT group_code FROM users WHERE name = $2) AND procedure_key = $3"
        " AND (application = $1 OR application IS NULL)"
        " UNION ALL SELECT 1, 1, CASE WHEN application IS NULL THEN 1 ELSE 0 END,"
        " may_add, may_change, may_delete, view_only"
        " FROM grants WHERE grantee_kind = 'group'"
        " AND grantee = (SELECT group_code FROM users WHERE name = $2) AND procedure_key IS NULL"
        " AND (application = $1 OR application IS NULL)"
        " UNION ALL SELECT 2, 0, CASE WHEN application IS NULL THEN 1 ELSE 0 END,"
        " may_add, may_change, may_delete, view_only"
        " FROM grants WHERE grantee_kind = 'everyone' AND grantee = '' AND procedure_key = $3"
        " AND (application = $1 OR application IS NULL)"
        " UNION ALL SELECT 2, 1, CASE WHEN application IS NULL THEN 1 ELSE 0 END,"
        " may_add, may_change, may_delete, view_only"
        " FROM grants WHERE grantee_kind = 'everyone' AND grantee = '' AND procedure_key IS NULL"
        " AND (application = $1 OR application IS NULL)",
        "SELECT 1 FROM procedure_security WHERE application = $1 AND procedure_key = $2",
        "SELECT setting FROM control_security WHERE application = $1 AND group_code = $2"
        " AND procedure_key = $3 AND control_key = $4",
        "SELECT group_code FROM users WHERE name = $1",
        "INSERT INTO procedures (application, name_key, name, module, underscore_name)"
        " VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING",
        "SELECT code, description FROM user_groups ORDER BY code",
        "SELECT application, group_code, procedure, control, setting"
        " FROM control_security WHERE application = $1 AND procedure_key = $2"
        " ORDER BY group_code, control_key",
        "SELECT code, name,"
        " CASE WHEN EXISTS (SELECT 1 FROM company_access a"
        "  WHERE a.company_code = c.code AND a.user_name = $1) THEN 1 ELSE 0 END,"
        " CASE WHEN EXISTS (SELECT 1 FROM company_access a"
        "  WHERE a.company_code = c.code AND a.user_name IS NULL) THEN 1 ELSE 0 END"
        " FROM companies c ORDER BY code",
        "SELECT menu_key FROM favourites WHERE application = $1 AND user_name = $2"
        " ORDER BY ordinal",
        "INSERT INTO favourites (application, user_name, menu_key, ordinal)"
        " VALUES ($1, $2, $3, (SELECT coalesce(max(ordinal), 0) + 1 FROM favourites"
        "  WHERE application = $1 AND user_name = $2))"
        " ON CONFLICT DO NOTHING",
        "DELETE FROM favourites WHERE application = $1 AND user_name = $2 AND menu_key = $3",
        // The store keeps ten (its trigger recent_starts_kept); a start
        // recorded at the same moment elsewhere may briefly make eleven.
        "SELECT menu_key FROM recent_starts WHERE application = $1 AND user_name = $2"
        " ORDER BY ordinal DESC, menu_key LIMIT 10",
        "INSERT INTO recent_starts (application, user_name, menu_key, ordinal)"
        " VALUES ($1, $2, $3, (SELECT coalesce(max(ordinal), 0) + 1 FROM recent_starts"
        "  WHERE application = $1 AND user_name = $2))"
        " ON CONFLICT (application, user_name, menu_key) DO UPDATE SET ordinal = excluded.ordinal",
    };
    return texts;
}

std::vector<std::string> StoreOperations::securityQueriesForTesting() {
    const ReadTexts& t = tableTexts();
    // These are the four reads behind the security calls; the insert that records a procedure is
    // left out.
    return {t.grant, t.secured, t.control, t.group};
}

Outcome<std::vector<SqlRow>> StoreOperations::query(const std::string& sql,
                                                    const std::vector<SqlValue>& values,
                                                    std::string_view doing) {
    return session_.query(sql, values, doing);
}

// The number of changed rows is dropped, so a DELETE or UPDATE that matches nothing still
// succeeds. Where that must be an error, use runChangingOne or look for the row first with
// needRow.
Outcome<Done> StoreOperations::run(const std::string& sql, const std::vector<SqlValue>& values,
                                   std::string_view doing) {
    const auto done = session_.change(sql, values, doing);
    if (!done.ok()) return done.failure();
    return Done{};
}

Outcome<Done> StoreOperations::runChangingOne(const std::string& sql,
                                              const std::vector<SqlValue>& values,
                                              std::string_view doing, std::string refusedWhy) {
    const auto done = session_.change(sql, values, doing);
    if (!done.ok()) return done.failure();
    // Only zero rows is a refusal; a statement that changed several passes.
    if (done.value() == 0) return refused(std::move(refusedWhy));
    return Done{};
}

// No row and a NULL in the first column both come back as none. The checks for existence therefore
// select the constant 1, which cannot be NULL, while groupOf makes use of the two being alike.
Outcome<std::optional<std::string>> StoreOperations::first(const std::string& sql,
                                                           const std::vector<SqlValue>& values,
                                                           std::string_view doing) {
    auto rows = query(sql, values, doing);
    if (!rows.ok()) return rows.failure();
    if (rows.value().empty()) return std::optional<std::string>{};
    return textOrNull(rows.value().front(), 0);
}

// `key` must already be in its stored form, since it is compared exactly; it also appears in the
// refusal. The answer holds for the change that follows only when both run in one transaction, as
// another program could otherwise remove the row in between.
Outcome<Done> StoreOperations::needRow(const std::string& sql, const std::string& key,
                                       std::string_view what, std::string_view doing) {
    const auto found = first(sql, {utf8(key)}, doing);
    if (!found.ok()) return found.failure();
    if (!found.value())
        return refused("koblib: there is no " + std::string(what) + " " + quoted(key));
    return Done{};
}

Outcome<Done> StoreOperations::needGroup(std::string_view code) {
    // The code is brought to the form addGroup stores, or a padded code would miss its group.
    // needUser and needCompany likewise use the form their own tables hold.
    return needRow("SELECT 1 FROM user_groups WHERE code = $1", groupCode(code), "group",
                   "reading groups");
}

Outcome<Done> StoreOperations::needUser(std::string_view name) {
    return needRow("SELECT 1 FROM users WHERE name = $1", userName(name), "user", "reading users");
}

Outcome<Done> StoreOperations::needCompany(std::string_view code) {
    return needRow("SELECT 1 FROM companies WHERE code = $1", plainName(code), "company",
                   "reading companies");
}

Outcome<std::optional<Rights>> StoreOperations::grantFor(std::string_view procedure,
                                                         std::string_view application,
                                                         std::string_view user) {
    // A name longer than its field cannot have been stored, so the answer is no grant, not a
    // failure. This also keeps a long name from being cut to one that does exist.
    if (!fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application) ||
        !fits(NameKind::User, user))
        return std::optional<Rights>{};
    const auto rows =
        query(texts_.grant,
              {utf8(applicationCode(application)), utf8(userName(user)), utf8(nameKey(procedure))},
              "reading a grant");
    if (!rows.ok()) return rows.failure();
    GrantUnion grants;
    // Columns 0 to 2 say whose grant it is and how specific, and 3 to 6 are the rights in the
    // order add, change, delete, view only. Take a user with a grant on this procedure in every
    // application and another on every procedure in this application: the rows start 0, 0, 1 and
    // 0, 1, 0, and GrantUnion decides between them. The rows come in no promised order, as the
    // query has no ORDER BY.
    for (const auto& row : rows.value())
        grants.add(std::stoi(row[0].value_or("2")), isSet(row, 1), isSet(row, 2),
                   {isSet(row, 3), isSet(row, 4), isSet(row, 5), isSet(row, 6)});
    return grants.rights();
}

Outcome<bool> StoreOperations::securityDefined(std::string_view procedure,
                                               std::string_view application) {
    // No security can have been defined under a name that does not fit, so the answer is false and
    // the store is not asked.
    if (!fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application))
        return false;
    const auto found =
        first(texts_.secured, {utf8(applicationCode(application)), utf8(nameKey(procedure))},
              "reading procedure security");
    if (!found.ok()) return found.failure();
    // The row's presence is the whole answer; the value selected is a constant.
    return found.value().has_value();
}

Outcome<std::optional<std::string>> StoreOperations::controlSetting(std::string_view group,
                                                                    std::string_view control,
                                                                    std::string_view procedure,
                                                                    std::string_view application) {
    // Each of the four names is part of the row's key, so one that does not fit already rules out
    // a match.
    if (!fits(NameKind::Group, group) || !fits(NameKind::Control, control) ||
        !fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application))
        return std::optional<std::string>{};
    // None means there is no row, which is also how setControl stores Unrestricted. The caller
    // gets the setting as its stored text, not as a ControlSetting.
    return first(texts_.control,
                 {utf8(applicationCode(application)), utf8(groupCode(group)),
                  utf8(nameKey(procedure)), utf8(nameKey(control))},
                 "reading control security");
}

Outcome<std::optional<std::string>> StoreOperations::groupOf(std::string_view user) {
    if (!fits(NameKind::User, user)) return std::optional<std::string>{};
    // None stands both for a user the store does not know and for one in no group.
    return first(texts_.group, {utf8(userName(user))}, "reading a user's group");
}

Outcome<std::vector<Group>> StoreOperations::groups() {
    const auto rows = query(texts_.groups, {}, "reading groups");
    if (!rows.ok()) return rows.failure();
    std::vector<Group> groups;
    for (const auto& row : rows.value()) groups.push_back({text(row, 0), text(row, 1)});
    return groups;
}

Outcome<std::vector<ControlRule>> StoreOperations::controlRules(std::string_view procedure,
                                                                std::string_view application) {
    std::vector<ControlRule> rules;
    // Here too a name that does not fit gives an empty list and not a failure.
    if (!fits(NameKind::Procedure, procedure) || !fits(NameKind::Application, application))
        return rules;
    const auto rows =
        query(texts_.controlRules, {utf8(applicationCode(application)), utf8(nameKey(procedure))},
              "reading control security");
    if (!rows.ok()) return rows.failure();
    // Procedure and control are shown in the spelling last stored, though the rows are found and
    // sorted by the folded keys.
    for (const auto& row : rows.value())
        rules.push_back({text(row, 0), text(row, 1), text(row, 2), text(row, 3), text(row, 4)});
    return rules;
}

Outcome<std::vector<CompanyReach>> StoreOperations::companyReach(std::string_view user) {
    // Every company is returned, reachable or not. The two flags are kept apart: a company open to
    // everyone, with no row for this user, comes back as false, then true. An unknown user simply
    // has no access of its own.
    const auto rows = query(texts_.companyReach, {utf8(userName(user))}, "reading companies");
    if (!rows.ok()) return rows.failure();
    std::vector<CompanyReach> companies;
    for (const auto& row : rows.value())
        companies.push_back({{text(row, 0), text(row, 1)}, isSet(row, 2), isSet(row, 3)});
    return companies;
}

// This takes several queries, so it must run under Access::Reading, as StoreBackend::contents
// does. Otherwise a change between two of them could show a user whose group is not in the list.
Outcome<StoreContents> StoreOperations::contents() {
    StoreContents all;
    // Each query is paired with the function that files its rows in `all`, so the columns selected
    // and the indexes read must be changed together. Sorting by "IS NOT NULL" before the column
    // itself puts the rows for every application, procedure or user first on both backends; left
    // to themselves, SQLite sorts NULL first and PostgreSQL sorts it last.
    const std::pair<const char*, std::function<void(const SqlRow&)>> reads[] = {
        {"SELECT code, description FROM user_groups ORDER BY code",
         [&](const SqlRow& r) {
             all.groups.push_back({text(r, 0), text(r, 1)});
         }},
        {"SELECT name, group_code FROM users ORDER BY name",
         [&](const SqlRow& r) {
             // A user in no group keeps none here, not an empty code.
             all.users.push_back({text(r, 0), textOrNull(r, 1)});
         }},
        {"SELECT grantee_kind, grantee, application, procedure, may_add, may_change,"
         " may_delete, view_only FROM grants ORDER BY grantee_kind, grantee,"
         " application IS NOT NULL, application, procedure_key IS NOT NULL, procedure_key",
         [&](const SqlRow& r) {
             // Application and procedure stay none when NULL, so a grant on everything is not
             // mistaken for one on an empty name.
             all.grants.push_back(
                 {{{kindFromWord(text(r, 0)), text(r, 1)}, textOrNull(r, 2), textOrNull(r, 3)},
                  {isSet(r, 4), isSet(r, 5), isSet(r, 6), isSet(r, 7)}});
         }},
        {"SELECT application, name, module, underscore_name FROM procedures"
         " ORDER BY application, name_key",
         [&](const SqlRow& r) {
             all.procedures.push_back({text(r, 0), text(r, 1), text(r, 2), text(r, 3)});
         }},
        {"SELECT application, procedure FROM procedure_security"
         " ORDER BY application, procedure_key",
         [&](const SqlRow& r) {
             all.secured.push_back({text(r, 0), text(r, 1)});
         }},
        {"SELECT application, group_code, procedure, control, setting FROM control_security"
         " ORDER BY application, group_code, procedure_key, control_key",
         [&](const SqlRow& r) {
             all.controls.push_back({text(r, 0), text(r, 1), text(r, 2), text(r, 3), text(r, 4)});
         }},
        {"SELECT code, name FROM companies ORDER BY code",
         [&](const SqlRow& r) {
             all.companies.push_back({text(r, 0), text(r, 1)});
         }},
        {"SELECT user_name, company_code FROM company_access"
         " ORDER BY user_name IS NOT NULL, user_name, company_code",
         [&](const SqlRow& r) {
             // A row without a user is the access every user has.
             all.access.push_back({textOrNull(r, 0), text(r, 1)});
         }},
    };
    // The first failure gives up the whole answer, so a caller never gets contents that are only
    // partly read.
    for (const auto& [sql, take] : reads) {
        const auto rows = query(sql, {}, "reading it");
        if (!rows.ok()) return rows.failure();
        for (const auto& row : rows.value()) take(row);
    }
    return all;
}

Outcome<std::int64_t> StoreOperations::changeCount() {
    // A missing row and a NULL value both arrive as none and are caught below as empty text.
    const auto value = first("SELECT value FROM change_counter", {}, "reading its change counter");
    if (!value.ok()) return value.failure();
    // SQLite keeps whatever another program wrote there: a number or nothing.
    std::int64_t count = 0;
    const std::string text = value.value().value_or("");
    // from_chars stops at the first character that is not part of the number, so the end has to be
    // compared too: "12x" would otherwise pass as 12. A number too large for 64 bits sets the
    // error, and a leading space or plus sign is not accepted either.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return Failure{FailureKind::Corrupt,
                       "koblib: the store's change counter is missing or not a number"};
    return count;
}

Outcome<Done> StoreOperations::recordProcedure(std::string_view procedure, std::string_view module,
                                               std::string_view application,
                                               std::string_view underscoreName) {
    // Unlike the lookups, a change refuses a name that does not fit, so that it is not lost
    // without notice.
    if (auto checked = checkNames({{NameKind::Procedure, procedure},
                                   {NameKind::Module, module},
                                   {NameKind::Application, application},
                                   {NameKind::UnderscoreName, underscoreName}});
        !checked.ok())
        return checked;
    // A procedure already recorded is left as it is and the call still succeeds, so a later call
    // with another module or spelling does not update the row. It is a single statement and can
    // run under Access::Single.
    return run(
        texts_.record,
        {utf8(applicationCode(application)), utf8(nameKey(procedure)), utf8(plainName(procedure)),
         utf8(plainName(module)), utf8(plainName(underscoreName))},
        "recording a procedure");
}

Outcome<Done> StoreOperations::addGroup(std::string_view code, std::string_view description) {
    // Adding a code that exists is no error: it gives the group the new description.
    if (auto checked = checkNames({{NameKind::Group, code}, {NameKind::Description, description}});
        !checked.ok())
        return checked;
    // An upsert, not a replace: replacing would delete the group's members' link.
    return run(
        "INSERT INTO user_groups (code, description) VALUES ($1, $2)"
        " ON CONFLICT (code) DO UPDATE SET description = excluded.description",
        {utf8(groupCode(code)), utf8(plainName(description))}, "adding a group");
}

Outcome<Done> StoreOperations::removeGroup(std::string_view code) {
    if (auto checked = checkNames({{NameKind::Group, code}}); !checked.ok()) return checked;
    // Without this check an unknown group would count no members, delete nothing and be reported
    // as removed.
    if (auto found = needGroup(code); !found.ok()) return found;
    // count(*) gives one row even when no user matches, so "0" is the usual answer for an empty
    // group.
    const auto members = first("SELECT count(*) FROM users WHERE group_code = $1",
                               {utf8(groupCode(code))}, "removing a group");
    if (!members.ok()) return members.failure();
    // Members are not moved or left without a group by this call; the removal is refused until
    // they have been put elsewhere. One member reads "still has 1 user", two read "still has 2
    // users".
    if (const long count = std::stol(members.value().value_or("0")); count > 0)
        return refused("koblib: the group " + quoted(groupCode(code)) + " still has " +
                       std::to_string(count) + (count == 1 ? " user" : " users") +
                       "; put them in another group first");
    // The grantee column holds user names as well as group codes, so the kind must be matched too,
    // or a user named like the group would lose its grants. Grants left behind would pass to a
    // later group with the same code.
    if (auto done = run("DELETE FROM grants WHERE grantee_kind = 'group' AND grantee = $1",
                        {utf8(groupCode(code))}, "removing a group");
        !done.ok())
        return done;
    // Its control settings go with it (ON DELETE CASCADE).
    return run("DELETE FROM user_groups WHERE code = $1", {utf8(groupCode(code))},
               "removing a group");
}

Outcome<Done> StoreOperations::addUser(std::string_view name,
                                       const std::optional<std::string>& group) {
    // An absent group is passed over by checkNames, so a user may be added without one.
    if (auto checked = checkNames({{NameKind::User, name}, {NameKind::Group, group}});
        !checked.ok())
        return checked;
    // Asking first gives a refusal that names the user. A second addUser is thus no way to change
    // a user's group, unlike addGroup, which updates; setUserGroup is for that.
    const auto found =
        first("SELECT 1 FROM users WHERE name = $1", {utf8(userName(name))}, "adding a user");
    if (!found.ok()) return found.failure();
    if (found.value())
        return refused("koblib: the user " + quoted(userName(name)) + " already exists");
    // The group must exist already; it is not made along with the user.
    if (group)
        if (auto known = needGroup(*group); !known.ok()) return known;
    return run("INSERT INTO users (name, group_code) VALUES ($1, $2)",
               {utf8(userName(name)), utf8OrNull(group, groupCode)}, "adding a user");
}

Outcome<Done> StoreOperations::removeUser(std::string_view name) {
    if (auto checked = checkNames({{NameKind::User, name}}); !checked.ok()) return checked;
    // run does not report a DELETE that matched nothing, so an unknown user has to be refused
    // here.
    if (auto found = needUser(name); !found.ok()) return found;
    // Each statement binds the name as its one parameter, and the user's own row goes last, after
    // the rows that mention it. Grants or access left behind would pass to a later user of the
    // same name. A failure stops the loop part way, and the caller's transaction has to undo what
    // was already deleted.
    for (const char* sql :
         {"DELETE FROM grants WHERE grantee_kind = 'user' AND grantee = $1",
          "DELETE FROM company_access WHERE user_name = $1",
          "DELETE FROM favourites WHERE user_name = $1",
          "DELETE FROM recent_starts WHERE user_name = $1", "DELETE FROM users WHERE name = $1"})
        if (auto done = run(sql, {utf8(userName(name))}, "removing a user"); !done.ok())
            return done;
    return Done{};
}

Outcome<Done> StoreOperations::setUserGroup(std::string_view name,
                                            const std::optional<std::string>& group) {
    if (auto checked = checkNames({{NameKind::User, name}, {NameKind::Group, group}});
        !checked.ok())
        return checked;
    // An UPDATE for an unknown user would match no row and still count as done, so the user is
    // looked up first.
    if (auto found = needUser(name); !found.ok()) return found;
    // With no group given there is nothing to look up, and the update below stores NULL, which
    // takes the user out of its group.
    if (group)
        if (auto known = needGroup(*group); !known.ok()) return known;
    return run("UPDATE users SET group_code = $2 WHERE name = $1",
               {utf8(userName(name)), utf8OrNull(group, groupCode)}, "putting a user in a group");
}

Outcome<Done> StoreOperations::grant(const GrantScope& scope, Rights rights) {
    const auto& grantee = scope.grantee;
    // Everyone has no name to check, and checkNames passes over an absent one. The name kind
    // chosen below for Everyone is therefore never used.
    const auto granteeName = grantee.kind == GranteeKind::Everyone
                                 ? std::nullopt
                                 : std::optional<std::string_view>(grantee.name);
    if (auto checked = checkNames(
            {{grantee.kind == GranteeKind::User ? NameKind::User : NameKind::Group, granteeName},
             {NameKind::Application, scope.application},
             {NameKind::Procedure, scope.procedure}});
        !checked.ok())
        return checked;
    // The grantee must exist when the grant is made; Everyone needs no lookup. Application and
    // procedure are checked for length only, so a grant may name a procedure that has not been
    // recorded yet.
    if (grantee.kind == GranteeKind::User)
        if (auto found = needUser(grantee.name); !found.ok()) return found;
    if (grantee.kind == GranteeKind::Group)
        if (auto found = needGroup(grantee.name); !found.ok()) return found;
    // Nothing refers to a grant, so the one of the same scope is replaced.
    auto values = scopeValues(scope);
    // IS NOT DISTINCT FROM treats two NULLs as equal. With a plain "=" a grant for every
    // application or every procedure would never be found, and each new grant would add a row
    // beside the old one. This statement has four parameters, so it must run before more values
    // are appended.
    if (auto removed = run(
            "DELETE FROM grants WHERE grantee_kind = $1 AND grantee = $2"
            " AND application IS NOT DISTINCT FROM $3 AND procedure_key IS NOT DISTINCT FROM $4",
            values, "adding a grant");
        !removed.ok())
        return removed;
    // $1 to $4 are the scope; this adds the procedure's spelling as $5, beside its folded key in
    // $4.
    values.push_back(utf8OrNull(scope.procedure, plainName));
    // The rights become $6 to $9 in the order of the columns: add and change alone give "1", "1",
    // "0", "0". They replace the earlier rights of this scope and are not merged with them.
    for (const bool right : {rights.add, rights.change, rights.remove, rights.viewOnly})
        values.push_back(bit(right));
    return run(
        "INSERT INTO grants (grantee_kind, grantee, application, procedure_key,"
        " procedure, may_add, may_change, may_delete, view_only)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
        values, "adding a grant");
}

Outcome<Done> StoreOperations::revoke(const GrantScope& scope) {
    // Only a grant of exactly this scope is removed. Revoking one procedure from a user who holds
    // a grant on every procedure is refused when no such narrower grant exists, and the wider
    // grant stays in force.
    return runChangingOne(
        "DELETE FROM grants WHERE grantee_kind = $1 AND grantee = $2"
        " AND application IS NOT DISTINCT FROM $3 AND procedure_key IS NOT DISTINCT FROM $4",
        scopeValues(scope), "removing a grant", "koblib: there is no grant to " + describe(scope));
}

Outcome<Done> StoreOperations::setProcedureSecurity(std::string_view procedure,
                                                    std::string_view application, bool defined) {
    if (auto checked =
            checkNames({{NameKind::Procedure, procedure}, {NameKind::Application, application}});
        !checked.ok())
        return checked;
    // Both directions may be repeated: removing a definition that is not there and adding one that
    // is both succeed.
    if (!defined)
        return run("DELETE FROM procedure_security WHERE application = $1 AND procedure_key = $2",
                   {utf8(applicationCode(application)), utf8(nameKey(procedure))},
                   "setting procedure security");
    // The key is what securityDefined looks up; the spelling beside it is for display. A row
    // already there keeps its first spelling.
    return run(
        "INSERT INTO procedure_security (application, procedure_key, procedure)"
        " VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
        {utf8(applicationCode(application)), utf8(nameKey(procedure)), utf8(plainName(procedure))},
        "setting procedure security");
}

Outcome<Done> StoreOperations::setControl(std::string_view group, std::string_view control,
                                          std::string_view procedure, std::string_view application,
                                          ControlSetting setting) {
    // Unrestricted has no text in the table: it is stored as the absence of a row. The other
    // settings go through setControlText, which makes the same name and group checks as the path
    // below.
    if (setting != ControlSetting::Unrestricted)
        return setControlText(group, control, procedure, application, settingText(setting));
    if (auto checked = checkControlNames(group, control, procedure, application); !checked.ok())
        return checked;
    // The DELETE would do nothing for an unknown group and still succeed, so a mistyped code is
    // refused here.
    if (auto found = needGroup(group); !found.ok()) return found;
    // The row is found by folded keys, so the names need not be spelled as they were when the
    // setting was stored. Lifting a restriction that was never set succeeds.
    return run(
        "DELETE FROM control_security WHERE application = $1 AND group_code = $2"
        " AND procedure_key = $3 AND control_key = $4",
        {utf8(applicationCode(application)), utf8(groupCode(group)), utf8(nameKey(procedure)),
         utf8(nameKey(control))},
        "setting control security");
}

Outcome<Done> StoreOperations::setControlText(std::string_view group, std::string_view control,
                                              std::string_view procedure,
                                              std::string_view application,
                                              std::string_view setting) {
    if (auto checked = checkControlNames(group, control, procedure, application); !checked.ok())
        return checked;
    // The length is taken before the conversion, while one byte is one character. In UTF-8 an
    // accented letter takes two bytes, so "é1" would measure three there. Which two characters are
    // given is not checked here.
    if (setting.size() != 2)
        return refused("koblib: a control setting is two characters, not " + quoted(setting));
    // Only the group has to exist; the procedure and the control are stored without looking for
    // them elsewhere.
    if (auto found = needGroup(group); !found.ok()) return found;
    // The names as given replace the stored spelling, as the setting does.
    return run(
        "INSERT INTO control_security (application, group_code, procedure_key,"
        " procedure, control_key, control, setting) VALUES ($1, $2, $3, $4, $5, $6, $7)"
        " ON CONFLICT (application, group_code, procedure_key, control_key) DO UPDATE"
        " SET procedure = excluded.procedure, control = excluded.control,"
        " setting = excluded.setting",
        {utf8(applicationCode(application)), utf8(groupCode(group)), utf8(nameKey(procedure)),
         utf8(plainName(procedure)), utf8(nameKey(control)), utf8(plainName(control)),
         utf8(setting)},
        "setting control security");
}

Outcome<Done> StoreOperations::addCompany(std::string_view code, std::string_view name) {
    // Adding a code that exists is no error: it renames the company and leaves its access as it
    // was.
    if (auto checked = checkNames({{NameKind::CompanyCode, code}, {NameKind::Description, name}});
        !checked.ok())
        return checked;
    // An upsert, not a replace: replacing would drop the company's access.
    return run(
        "INSERT INTO companies (code, name) VALUES ($1, $2)"
        " ON CONFLICT (code) DO UPDATE SET name = excluded.name",
        {utf8(plainName(code)), utf8(plainName(name))}, "adding a company");
}

Outcome<Done> StoreOperations::removeCompany(std::string_view code) {
    // Its access goes with it (ON DELETE CASCADE).
    return runChangingOne("DELETE FROM companies WHERE code = $1", {utf8(plainName(code))},
                          "removing a company",
                          "koblib: there is no company " + quoted(plainName(code)));
}

Outcome<Done> StoreOperations::allowCompany(const std::optional<std::string>& user,
                                            std::string_view code) {
    // Only the user is checked for length, and only when given; needCompany then refuses a code
    // that no company has.
    if (auto checked = checkNames({{NameKind::User, user}}); !checked.ok()) return checked;
    if (auto found = needCompany(code); !found.ok()) return found;
    // No user means access for every user, stored with NULL as the name, so there is nobody to
    // look up.
    if (user)
        if (auto found = needUser(*user); !found.ok()) return found;
    return run(
        "INSERT INTO company_access (user_name, company_code) VALUES ($1, $2)"
        " ON CONFLICT DO NOTHING",
        {utf8OrNull(user, userName), utf8(plainName(code))}, "allowing a company");
}

Outcome<Done> StoreOperations::denyCompany(const std::optional<std::string>& user,
                                           std::string_view code) {
    // IS NOT DISTINCT FROM lets a NULL user find the row for every user. The two kinds of access
    // are separate rows: when a company is open to everyone, denying it to one user removes at
    // most that user's own row, and the user still reaches it.
    return runChangingOne(
        "DELETE FROM company_access WHERE user_name IS NOT DISTINCT FROM $1 AND company_code = $2",
        {utf8OrNull(user, userName), utf8(plainName(code))}, "denying a company",
        "koblib: " + (user ? "the user " + quoted(userName(*user)) : std::string("every user")) +
            " had no access of its own to the company " + quoted(plainName(code)));
}

// The shared path of the two lists a user owns. The order of the result is that of the statement
// passed in, which must take the application as $1 and the user as $2 and give the key as its
// first column.
Outcome<std::vector<std::string>> StoreOperations::keysOf(const std::string& sql,
                                                          std::string_view application,
                                                          std::string_view user,
                                                          std::string_view doing) {
    // A name that does not fit is a failure here, where the security lookups would answer with
    // nothing.
    if (auto checked = checkNames({{NameKind::Application, application}, {NameKind::User, user}});
        !checked.ok())
        return checked.failure();
    const auto rows = query(sql, {utf8(applicationCode(application)), utf8(userName(user))}, doing);
    if (!rows.ok()) return rows.failure();
    std::vector<std::string> keys;
    for (const auto& row : rows.value()) keys.push_back(text(row, 0));
    return keys;
}

// The three statements that change a list share one order of parameters: application, user, key.
// None of them reports whether a row changed, so removing a favourite that is not there succeeds.
Outcome<Done> StoreOperations::changeList(const std::string& sql, std::string_view application,
                                          std::string_view user, std::string_view key,
                                          std::string_view doing) {
    if (auto checked = checkNames({{NameKind::Application, application},
                                   {NameKind::User, user},
                                   {NameKind::MenuKey, key}});
        !checked.ok())
        return checked;
    // The key is stored and compared in its plain form, not folded, so a favourite is removed only
    // by the key it was added under.
    return run(sql,
               {utf8(applicationCode(application)), utf8(userName(user)), utf8(plainName(key))},
               doing);
}

Outcome<std::vector<std::string>> StoreOperations::favourites(std::string_view application,
                                                              std::string_view user) {
    // Oldest first, in the order in which they were added.
    return keysOf(texts_.favourites, application, user, "reading favourites");
}

Outcome<Done> StoreOperations::addFavourite(std::string_view application, std::string_view user,
                                            std::string_view key) {
    // A new favourite goes to the end; one already in the list keeps its place.
    return changeList(texts_.addFavourite, application, user, key, "adding a favourite");
}

Outcome<Done> StoreOperations::removeFavourite(std::string_view application, std::string_view user,
                                               std::string_view key) {
    // The ordinals after it are not closed up, since only their order counts: with 1, 2 and 3,
    // removing 2 leaves 1 and 3, and the next favourite gets 4.
    return changeList(texts_.removeFavourite, application, user, key, "removing a favourite");
}

Outcome<std::vector<std::string>> StoreOperations::recentStarts(std::string_view application,
                                                                std::string_view user) {
    // Newest first, and at most ten even while the table briefly holds more.
    return keysOf(texts_.recentStarts, application, user, "reading recent starts");
}

Outcome<Done> StoreOperations::recordStart(std::string_view application, std::string_view user,
                                           std::string_view key) {
    // Starting the same key again moves it to the front of the list and adds no second row.
    return changeList(texts_.recordStart, application, user, key, "recording a start");
}

// A failure stops at that table, with the earlier ones already emptied, so this needs a
// transaction around it that undoes them. A table added to the list has to come before the tables
// it refers to.
Outcome<Done> StoreOperations::removeEverything() {
    // Rows that refer to others go first.
    for (const char* sql :
         {"DELETE FROM company_access", "DELETE FROM companies", "DELETE FROM control_security",
          "DELETE FROM procedure_security", "DELETE FROM procedures", "DELETE FROM grants",
          "DELETE FROM users", "DELETE FROM user_groups"})
        if (auto done = run(sql, {}, "emptying it"); !done.ok()) return done;
    return Done{};
}

}  // namespace koblib
