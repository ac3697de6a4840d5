/*
 * Parses the koblib-admin command line, looks the command up in a table and runs it against a file
 * store or a PostgreSQL one. Words and counts are checked first, then the journal is opened, then
 * the store, so wrong usage touches neither. Changes made through call.store go by the
 * JournalledStore wrapper, which puts the audit line inside the transaction; restore and the role
 * commands bypass it and call beforeCommit() on the shared AdminJournal themselves. A command
 * hands back a sentence or a Failure, which AdminTool::run turns into the message, a possible
 * second journal line and the exit status.
 */
#include "AdminTool.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "AdminJournal.h"
#include "ExportFile.h"
#include "JournalledStore.h"
#include "Names.h"
#include "PgStore.h"
#include "Settings.h"
#include "SqliteStore.h"
#include "StoreLocation.h"
#include "runtime/FileSizeLimit.h"
#include "runtime/Journal.h"
#include "runtime/ReplaceFile.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

// The arguments of one command, in Windows-1252, and where to write.
struct Call {
    StoreBackend* store = nullptr;         // of either backend; null for create and copy
    StoreBackend* unjournalled = nullptr;  // the same store, for a change made by no transaction
    std::string storePath;                 // UTF-8
    std::vector<std::string> args;
    // An export without a file goes here; closing messages are left to run().
    std::ostream& out;
    AdminJournal& journal;  // for a store the command opens itself
};

// What a command did, for the person, or why it did nothing.
using Said = Outcome<std::string>;

// One row of the command table. AdminTool::run checks the count against minArgs and maxArgs before
// it calls the function, so the function may index the first minArgs arguments without looking and
// must test the size for any further one.
struct Command {
    const char* name;
    const char* arguments;
    const char* description;
    std::size_t minArgs, maxArgs;
    bool changes;  // writes to the store, and so is journaled
    std::function<Said(Call&)> run;
};

// Despite its name this is a refusal by a command that has started, and ends in kFailed; kUsage is
// for what AdminTool::run finds wrong before that.
Failure usage(std::string why) {
    return {FailureKind::Refused, std::move(why)};
}

// Reads * as no name, which in a GrantScope stands for every application or procedure. Only a lone
// * counts: INV* stays a name.
std::optional<std::string> every(const std::string& arg) {
    return arg == "*" ? std::nullopt : std::optional(arg);
}

// Takes what follows the prefix as it stands, so user:everyone is a user named everyone and not
// the grantee for all. With mayBeGroup false, a group: argument falls through to the refusal,
// whose list of forms then leaves group:CODE out.
Outcome<Grantee> granteeOf(const std::string& arg, bool mayBeGroup) {
    if (arg == "everyone") return Grantee::everyone();
    if (arg.rfind("user:", 0) == 0) return Grantee::user(arg.substr(5));
    if (mayBeGroup && arg.rfind("group:", 0) == 0) return Grantee::group(arg.substr(6));
    return usage("koblib-admin: " + quoted(arg) + " is not user:NAME" +
                 (mayBeGroup ? ", group:CODE" : "") + " or everyone");
}

Outcome<Rights> rightsOf(const std::string& arg) {
    if (const auto rights = rightsFromWords(arg, Repeats::Allowed)) return *rights;
    return usage("koblib-admin: " + quoted(arg) +
                 " is not a list of add, change, delete and view-only, nor run");
}

// Company access is a user's, or, with no user, everyone's.
std::optional<std::string> userOf(const Grantee& who) {
    // A group would come out as no user, that is as everyone, so callers must have granteeOf
    // refuse groups first; both do, by passing false.
    return who.kind == GranteeKind::User ? std::optional(who.name) : std::nullopt;
}

// Names the scope for the person. An unset application or procedure is spelled out as every one,
// so a * typed by mistake shows in the answer.
std::string describe(const GrantScope& scope) {
    return describe(scope.grantee) + " in " +
           (scope.application ? quoted(*scope.application) : std::string("every application")) +
           " for " + (scope.procedure ? quoted(*scope.procedure) : std::string("every procedure"));
}

// Turns a result of the store into what the person reads.
Said said(const Outcome<Done>& done, std::string what) {
    // The caller builds the sentence whatever the outcome; on failure it is dropped here.
    if (!done.ok()) return done.failure();
    return what;
}

// Applies each row through the store's own changes, so that a row a store
// would refuse is refused naming its line. Call inside a transaction.
Outcome<Done> applyEntries(StoreOperations& store, const std::vector<ExportEntry>& entries,
                           const std::string& file) {
    // Stops at the first row that is refused. The rows before it are undone only because the
    // caller returns this failure out of its transaction.
    for (const auto& entry : entries) {
        const Outcome<Done> applied = std::visit(
            [&](const auto& row) -> Outcome<Done> {
                using Row = std::decay_t<decltype(row)>;
                // Each row type leads to one call of the store. The last branch takes whatever
                // type is left, here a company's access, so a new row type needs a branch of its
                // own ahead of it.
                if constexpr (std::is_same_v<Row, Group>)
                    return store.addGroup(row.code, row.description);
                else if constexpr (std::is_same_v<Row, User>)
                    return store.addUser(row.name, row.group);
                else if constexpr (std::is_same_v<Row, Grant>)
                    return store.grant(row.scope, row.rights);
                else if constexpr (std::is_same_v<Row, KnownProcedure>)
                    return store.recordProcedure(row.name, row.module, row.application,
                                                 row.underscoreName);
                else if constexpr (std::is_same_v<Row, SecuredProcedure>)
                    return store.setProcedureSecurity(row.procedure, row.application, true);
                else if constexpr (std::is_same_v<Row, ControlRule>)
                    return store.setControlText(row.group, row.control, row.procedure,
                                                row.application, row.setting);
                else if constexpr (std::is_same_v<Row, Company>)
                    return store.addCompany(row.code, row.name);
                else
                    return store.allowCompany(row.user, row.company);
            },
            entry.row);
        if (!applied.ok()) {
            Failure f = applied.failure();
            if (f.kind == FailureKind::Refused && entry.line > 0)
                f.reason = "koblib: line " + std::to_string(entry.line) + " of " + file + ": " +
                           f.reason.substr(f.reason.rfind("koblib: ", 0) == 0 ? 8 : 0);
            return f;
        }
    }
    return Done{};
}

// A store's rows as entries of no line, in the order an export has them.
std::vector<ExportEntry> entriesOf(const StoreContents& contents) {
    std::vector<ExportEntry> entries;
    forEachList(contents, [&](const auto& rows) {
        for (const auto& row : rows) entries.push_back({0, row});
    });
    return entries;
}

// Reads and parses the whole file before the store is touched, then empties and refills the store
// in one transaction, so an error in the text or a row refused halfway leaves the old contents.
Said importFile(Call& call) {
    const std::string& file = call.args[0];
    std::ifstream in(file, std::ios::binary);
    if (!in) return usage("koblib-admin: cannot read " + file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return usage("koblib-admin: cannot read " + file);
    auto entries = readExport(text);
    if (!entries.ok())
        return Failure{FailureKind::Refused, entries.failure().reason + " (in " + file + ")"};
    const std::string done =
        "imported " + std::to_string(entries.value().size()) + " rows from " + file;
    return said(call.store->transaction([&](StoreOperations& store) -> Outcome<Done> {
        // Emptying shares the transaction with the refill; apart from it, a refused row would
        // leave an empty store. Both work on the lambda's own store, not on call.store, to stay
        // inside the change.
        if (auto emptied = store.removeEverything(); !emptied.ok()) return emptied;
        return applyEntries(store, entries.value(), file);
    }),
                done);
}

ServerSettings serverSettings(const Settings& settings) {
    ServerSettings server;
    // Filled by position, the connect timeout first and the statement timeout second, both in
    // milliseconds.
    server.timeouts = {settings.connectTimeoutMs, settings.statementTimeoutMs};
    // The tool runs a single command on one thread, so one connection is enough.
    server.poolSize = 1;
    return server;
}

// Chooses the backend from the form of the location alone, and hands the caller ownership through
// the common base. A server gets its own timeouts; a file store gets only the time to wait while
// it is busy.
Outcome<std::unique_ptr<StoreBackend>> openStore(const std::string& location,
                                                 const Settings& settings) {
    if (namesServer(location)) {
        auto opened = PgStore::open(location, serverSettings(settings));
        if (!opened.ok()) return opened.failure();
        return std::unique_ptr<StoreBackend>(std::move(opened.value()));
    }
    auto opened = SqliteStore::open(location, settings.busyTimeoutMs);
    if (!opened.ok()) return opened.failure();
    return std::unique_ptr<StoreBackend>(std::move(opened.value()));
}

// A store is empty when none of the lists that forEachList visits has a row; a single row in any
// of them is enough to stop a copy.
bool isEmpty(const StoreContents& c) {
    bool empty = true;
    forEachList(c, [&](const auto& rows) { empty = empty && rows.empty(); });
    return empty;
}

// Copies a whole store into one that holds nothing yet; a target with no
// store at all is made first.
Said copyStores(Call& call) {
    // AdminTool::run opens no store for copy and leaves call.store null, so both ends are opened
    // here.
    const Settings settings = readSettings();
    const std::string& from = call.args[0];
    const std::string& to = call.args[1];
    const auto source = openStore(from, settings);
    if (!source.ok()) return source.failure();
    // The source is read whole into memory before the target is made or opened, so a source that
    // cannot be read leaves no new store behind.
    const auto contents = source.value()->contents();
    if (!contents.ok()) return contents.failure();
    const std::string done = "copied " + describeStore(from) + " to " + describeStore(to);
    // On a server, creation is simply tried. Refused is let pass, being the answer of a database
    // that has a store already; any other kind ends the copy.
    if (namesServer(to)) {
        // A database that holds a store already is checked for rows below.
        if (auto made = PgStore::create(to, serverSettings(settings).timeouts);
            !made.ok() && made.failure().kind != FailureKind::Refused)
            return made.failure();
    } else {
        struct stat there {};
        // Only a path that does not exist leads to creation; any other stat failure is left for
        // openStore to meet. errno is tested straight after the failed call, before another call
        // can overwrite it.
        if (::stat(to.c_str(), &there) != 0 && errno == ENOENT)
            if (auto made = SqliteStore::create(to, Folders::MustExist); !made.ok())
                return made.failure();
    }
    auto target = openStore(to, settings);
    if (!target.ok()) return target.failure();
    // The target needs its own wrapper, because AdminTool::run wraps only a store it opened
    // itself. Without it the copy would commit with no journal line inside the transaction.
    JournalledStore journalled(*target.value(), call.journal);
    // Checked inside the change, which no other change interleaves with.
    return said(journalled.transaction([&](StoreOperations& store) -> Outcome<Done> {
        const auto held = store.contents();
        if (!held.ok()) return held.failure();
        if (!isEmpty(held.value()))
            return Failure{FailureKind::Refused,
                           "koblib-admin: " + describeStore(to) +
                               " is not empty; a store is only copied into an empty one"};
        return applyEntries(store, entriesOf(contents.value()), from);
    }),
                done);
}

// Builds the whole text before writing any of it, so a store that cannot be read leaves an
// existing file as it was.
Said exportTo(Call& call) {
    const auto contents = call.store->contents();
    if (!contents.ok()) return contents.failure();
    const std::string text = writeExport(contents.value());
    // The conditional mixes a temporary and a stored string, so it yields a new string, which the
    // const reference keeps alive to the end of the function.
    const std::string& file = call.args.empty() ? std::string("-") : call.args[0];
    if (file == "-") {
        call.out << text;
        // An empty sentence tells AdminTool::run to print nothing more, since its message would
        // land on the same stream right after the exported text.
        return std::string();
    }
    // It lists every user's rights: for its owner only.
    if (const std::string failure = rt::replaceFile(file, text, rt::FileMode::Private);
        !failure.empty())
        return usage("koblib-admin: the store is not exported: " + failure);
    return "exported the store to " + file;
}

// Makes the store at the tool's own path. Its journal line is already in when this runs:
// AdminTool::run writes it first, as there is no transaction yet that could hold it.
Said createStore(Call& call) {
    const bool parents = !call.args.empty();
    // The table allows one argument at most, so one that is present is either --parents or a
    // mistake.
    if (parents && call.args[0] != "--parents")
        return usage("koblib-admin: create takes only --parents, not " + quoted(call.args[0]));
    if (namesServer(call.storePath))
        return said(PgStore::create(call.storePath, serverSettings(readSettings()).timeouts),
                    "created an empty store at " + describeStore(call.storePath));
    auto made = SqliteStore::create(call.storePath, parents ? Folders::Make : Folders::MustExist);
    // Only a missing folder gets the hint about --parents; other failures keep their own words.
    if (!made.ok() && made.failure().kind == FailureKind::Missing)
        return usage(made.failure().reason + "; create --parents makes the missing folders");
    return said(made, "created an empty store at " + describeStore(call.storePath));
}

// The server store a role command works on, or why there is none.
Outcome<PgStore*> serverStore(const Call& call, const char* command) {
    // The cast has to be made on the bare store. call.store points at the JournalledStore wrapper,
    // which is no PgStore, so casting that would refuse a server store too.
    auto* server = dynamic_cast<PgStore*>(call.unjournalled);
    if (!server)
        return usage("koblib-admin: " + std::string(command) +
                     " works on a store on a PostgreSQL server (a postgresql:// URI)");
    return server;
}

// A role command: `change` on the server store, saying `what` when done.
Said onServerRoles(const Call& call, const char* command,
                   const std::function<Outcome<Done>(PgStore&)>& change, std::string what) {
    // The backend is checked before the line is written, so a role command on a file store is
    // never journalled as done, only as refused.
    const auto server = serverStore(call, command);
    if (!server.ok()) return server.failure();
    // No transaction of the tool's carries it, so its line goes in first.
    if (auto journalled = call.journal.beforeCommit(); !journalled.ok())
        return journalled.failure();
    // The line saying the change is done is already in at this point. When the change then fails,
    // AdminTool::run adds the second line through notDone().
    return said(change(*server.value()), std::move(what));
}

// Built on first use and kept until the process ends, so AdminTool::run may hold a pointer to a
// row. The help text is printed from the same rows in this order.
const std::vector<Command>& commands() {
    static const std::vector<Command> all = {
        {"create", "[--parents]",
         "Creates an empty store at the path, or in the database a postgresql:// URI names;\n"
         "no store may be there yet. The path's folder must exist, unless --parents asks for\n"
         "the missing folders to be made (private to the user).",
         0, 1, true, createStore},
        {"copy", "FROM TO",
         "Copies the whole store at FROM to TO, each a path or a postgresql:// URI, but for\n"
         "the users' favourites and recent starts, which are personal. TO must hold nothing\n"
         "yet; where there is no store at TO, an empty one is made first.",
         2, 2, true, copyStores},
        {"list", "", "Lists everything in the store, in the form export writes.", 0, 0, false,
         [](Call& c) -> Said {
             // With no argument exportTo takes "-" and writes to call.out.
             c.args.clear();
             return exportTo(c);
         }},
        {"export", "FILE",
         "Writes the whole store to FILE (- for standard output) as readable text, but for\n"
         "the users' favourites and recent starts; the file is made new, readable by its\n"
         "owner only, and replaces any there.",
         1, 1, false, exportTo},
        {"restore", "FILE",
         "Replaces the whole file store with the store file FILE (a copy of a store), which is\n"
         "checked first and only read. Safe while hosts run: they read all of the old store or\n"
         "all of the restored one, never a mix, and their next answer is the restored one.",
         1, 1, true,
         [](Call& c) -> Said {
             // As for the role commands, the type shows only on the bare store, and a wrong
             // backend is refused before the journal line is written.
             auto* file = dynamic_cast<SqliteStore*>(c.unjournalled);
             if (!file)
                 return usage(
                     "koblib-admin: restore is for a file store; a server store is "
                     "restored with import, or the server's own tools");
             // No transaction of the tool's carries it, so its line goes in first.
             if (auto journalled = c.journal.beforeCommit(); !journalled.ok())
                 return journalled.failure();
             return said(file->restoreFrom(c.args[0]), "restored the store from " + c.args[0]);
         }},
        {"import", "FILE",
         "Replaces everything in the store with what FILE holds, keeping the users'\n"
         "favourites and recent starts. A file with an error, or giving a row twice, is\n"
         "refused whole, naming the line, and the store is left as it was.",
         1, 1, true, importFile},
        {"add-group", "CODE [DESCRIPTION]",
         "Adds a user group (a code of up to 4 characters), or gives it a new description.", 1, 2,
         true,
         [](Call& c) -> Said {
             // Leaving DESCRIPTION out passes an empty one, also for a group that is there
             // already.
             const std::string description = c.args.size() > 1 ? c.args[1] : "";
             return said(c.store->addGroup(c.args[0], description),
                         "group " + quoted(c.args[0]) + " is in the store");
         }},
        {"remove-group", "CODE",
         "Removes a group with its grants and control settings; no user may be in it.", 1, 1, true,
         [](Call& c) -> Said {
             return said(c.store->removeGroup(c.args[0]), "removed group " + quoted(c.args[0]));
         }},
        {"add-user", "NAME [GROUP]", "Adds a user, in GROUP or in no group.", 1, 2, true,
         [](Call& c) -> Said {
             // No group is asked for by leaving GROUP out. A - here is passed on as a group code,
             // unlike in set-group.
             const auto group = c.args.size() > 1 ? std::optional(c.args[1]) : std::nullopt;
             return said(c.store->addUser(c.args[0], group), "added user " + quoted(c.args[0]));
         }},
        {"remove-user", "NAME",
         "Removes a user with the user's grants, company access, favourites and recent\n"
         "starts.",
         1, 1, true,
         [](Call& c) -> Said {
             return said(c.store->removeUser(c.args[0]), "removed user " + quoted(c.args[0]));
         }},
        {"set-group", "USER GROUP|-",
         "Puts a user in a group (out of any other: a user is in one group), or in none with -.", 2,
         2, true,
         [](Call& c) -> Said {
             // GROUP is required here, so - has to stand for none, and a group whose code is -
             // cannot be named.
             const auto group = c.args[1] == "-" ? std::nullopt : std::optional(c.args[1]);
             return said(c.store->setUserGroup(c.args[0], group),
                         "user " + quoted(c.args[0]) + " is in " +
                             (group ? "group " + quoted(*group) : std::string("no group")));
         }},
        {"grant", "WHO APPLICATION PROCEDURE RIGHTS",
         "Lets WHO (user:NAME, group:CODE or everyone) run PROCEDURE in APPLICATION, either of\n"
         "them * for every one. RIGHTS are add, change, delete and view-only joined by commas,\n"
         "or run for none of them. A grant of the same scope is replaced. A user's rights are\n"
         "those of the user's grants and the group's together; of one grantee's grants the one\n"
         "naming the procedure counts before one for every procedure.",
         4, 4, true,
         [](Call& c) -> Said {
             // WHO and RIGHTS are both read before the store is called, so a bad word is refused
             // without the store being asked.
             const auto who = granteeOf(c.args[0], true);
             if (!who.ok()) return who.failure();
             const auto rights = rightsOf(c.args[3]);
             if (!rights.ok()) return rights.failure();
             // For example, "grant user:U1 * Tpol:Config add,change" gives a scope of user U1, no
             // application and the procedure Tpol:Config, with the rights add and change.
             const GrantScope scope{who.value(), every(c.args[1]), every(c.args[2])};
             return said(c.store->grant(scope, rights.value()),
                         "granted " + describe(scope) + ": " + c.args[3]);
         }},
        {"revoke", "WHO APPLICATION PROCEDURE",
         "Removes the grant of exactly that scope, as grant names it.", 3, 3, true,
         [](Call& c) -> Said {
             const auto who = granteeOf(c.args[0], true);
             if (!who.ok()) return who.failure();
             // A * is no wildcard here: it names the grant that was itself made with *, and grants
             // for single applications or procedures stay.
             const GrantScope scope{who.value(), every(c.args[1]), every(c.args[2])};
             return said(c.store->revoke(scope), "revoked the grant to " + describe(scope));
         }},
        {"security", "on|off APPLICATION PROCEDURE",
         "Switches procedure security on or off: with it on, LEERSPR answers \"1\", the menu\n"
         "filters its rows and reads control security.",
         3, 3, true,
         [](Call& c) -> Said {
             if (c.args[0] != "on" && c.args[0] != "off")
                 return usage("koblib-admin: security takes on or off, not " + quoted(c.args[0]));
             // The person names the application first, the store takes the procedure first, hence
             // the crossed indexes: "security on INV Tpol:Config" calls
             // setProcedureSecurity("Tpol:Config", "INV", true).
             return said(c.store->setProcedureSecurity(c.args[2], c.args[1], c.args[0] == "on"),
                         "procedure security is " + c.args[0] + " for " + quoted(c.args[2]) +
                             " in " + quoted(c.args[1]));
         }},
        {"control", "GROUP APPLICATION PROCEDURE CONTROL SETTING",
         "Sets a control's setting for a group: unrestricted, hidden, disabled, or request2\n"
         "(disabled when the window runs with request 2).",
         5, 5, true,
         [](Call& c) -> Said {
             const auto setting = settingFromWord(c.args[4]);
             if (!setting)
                 return usage("koblib-admin: " + quoted(c.args[4]) +
                              " is not unrestricted, hidden, disabled or request2");
             // The order differs here as well: the arguments run group, application, procedure,
             // control, while setControl takes group, control, procedure, application, that is 0,
             // 3, 2, 1. All four are strings, so a mix-up would compile.
             return said(c.store->setControl(c.args[0], c.args[3], c.args[2], c.args[1], *setting),
                         "control " + quoted(c.args[3]) + " of " + quoted(c.args[2]) + " is " +
                             c.args[4] + " for group " + quoted(c.args[0]));
         }},
        {"add-company", "CODE NAME", "Adds a company, or gives it a new name.", 2, 2, true,
         [](Call& c) -> Said {
             return said(c.store->addCompany(c.args[0], c.args[1]),
                         "company " + quoted(c.args[0]) + " is in the store");
         }},
        {"remove-company", "CODE", "Removes a company with everyone's access to it.", 1, 1, true,
         [](Call& c) -> Said {
             return said(c.store->removeCompany(c.args[0]), "removed company " + quoted(c.args[0]));
         }},
        {"allow-company", "WHO CODE", "Lets WHO (user:NAME or everyone) reach the company.", 2, 2,
         true,
         [](Call& c) -> Said {
             // Groups are turned away here by passing false; userOf would read one as everyone and
             // open the company to all.
             const auto who = granteeOf(c.args[0], false);
             if (!who.ok()) return who.failure();
             return said(c.store->allowCompany(userOf(who.value()), c.args[1]),
                         describe(who.value()) + " may reach company " + quoted(c.args[1]));
         }},
        {"deny-company", "WHO CODE", "Takes away the access allow-company gave.", 2, 2, true,
         [](Call& c) -> Said {
             const auto who = granteeOf(c.args[0], false);
             if (!who.ok()) return who.failure();
             return said(c.store->denyCompany(userOf(who.value()), c.args[1]),
                         describe(who.value()) + " no longer reaches company " + quoted(c.args[1]) +
                             " that way");
         }},
        {"server-setup", "",
         "On a server store, makes the administrators' and the desks' group roles, named\n"
         "after the database, when missing, and grants to them. Run once, as the store's\n"
         "owner with CREATEROLE; running it again changes nothing.",
         0, 0, true,
         [](Call& c) -> Said {
             return onServerRoles(
                 c, "server-setup", [](PgStore& s) { return s.setUpRoles(); },
                 "the store's roles are set up");
         }},
        {"map-role", "ROLE USER",
         "On a server store, the server role ROLE answers for the suite user USER. A role\n"
         "that is no administrator becomes a desk: it reads only USER's rights and changes\n"
         "nothing. Run as the store's owner.",
         2, 2, true,
         [](Call& c) -> Said {
             // The arguments were all turned into Windows-1252 on the way in. The server's role
             // names are passed in UTF-8, so ROLE is turned back, while USER stays as the store
             // takes it.
             const std::string role = rt::toUtf8(c.args[0]);
             // The function holds role by reference, which works because onServerRoles calls it
             // before it returns and keeps no copy.
             return onServerRoles(
                 c, "map-role", [&](PgStore& s) { return s.mapRole(role, c.args[1]); },
                 "role " + quoted(c.args[0]) + " answers for user " + quoted(c.args[1]));
         }},
        {"unmap-role", "ROLE",
         "On a server store, ROLE answers for no one and is no desk any more.", 1, 1, true,
         [](Call& c) -> Said {
             const std::string role = rt::toUtf8(c.args[0]);
             return onServerRoles(
                 c, "unmap-role", [&](PgStore& s) { return s.unmapRole(role); },
                 "role " + quoted(c.args[0]) + " answers for no one");
         }},
        {"admin-role", "ROLE",
         "On a server store, ROLE joins the administrators, who change security. A desk's\n"
         "role never does. Run as the store's owner.",
         1, 1, true,
         [](Call& c) -> Said {
             const std::string role = rt::toUtf8(c.args[0]);
             return onServerRoles(
                 c, "admin-role", [&](PgStore& s) { return s.makeAdministrator(role); },
                 "role " + quoted(c.args[0]) + " is an administrator");
         }},
    };
    return all;
}

// A failure as the person reads it: one that a write past the file size
// limit may have caused names the limit, which SQLite's words do not.
std::string explained(const Failure& failure) {
    // A write cut short by the limit may arrive as either of these kinds; a refusal has said all
    // there is to say and gets no note.
    const bool written = failure.kind == FailureKind::Full || failure.kind == FailureKind::Other;
    return failure.reason + (written ? rt::fileSizeLimitNote() : std::string());
}

// A command-line argument in Windows-1252; none when it cannot be held so.
std::optional<std::string> cp1252Of(const std::string& utf8) {
    // Converts there and back and compares: é returns as the same two bytes and passes, while a
    // Cyrillic letter has no place in Windows-1252 and cannot return as itself. Bytes that are no
    // UTF-8 fail the same way.
    std::string text = rt::fromUtf8(utf8);
    if (rt::toUtf8(text) != utf8) return std::nullopt;
    return text;
}

// Makes the one text that the journal line holds for all arguments, with a blank between two of
// them; a command without arguments gives an empty text.
std::string joined(const std::vector<std::string>& args) {
    std::string all;
    for (const auto& a : args) {
        if (!all.empty()) all += ' ';
        all += quoted(a);
    }
    return rt::fromUtf8(all);
}

}  // namespace

std::string AdminTool::help() {
    std::ostringstream out;
    out << "Usage: koblib-admin [--store PATH] [--journal FILE] COMMAND [ARGUMENTS]\n"
           "       koblib-admin --help | --version\n"
           "\n"
           "Administers KOBLIB's security store: users and groups, grants, procedure and\n"
           "control security, and companies. The store is PATH, or else the one KOBLIB\n"
           "itself uses (KOBLIB_STORE, else the key \"store\" of [koblib] in\n"
           "$XDG_CONFIG_HOME/tezra/koblib.ini, else $XDG_DATA_HOME/tezra/koblib.sqlite).\n"
           "A store may also be a PostgreSQL database, named by a postgresql:// URI; its\n"
           "password comes from the URI, PGPASSFILE or PGPASSWORD and is never shown.\n"
           "KOBLIB_TIMEOUT (milliseconds) says how long to wait for a store another program\n"
           "is changing; KOBLIB_CONNECT_TIMEOUT and KOBLIB_STATEMENT_TIMEOUT how long to\n"
           "wait for a server. With --journal, every change is written to FILE, the audit journal\n"
           "the host writes, before it is committed; a change FILE cannot take is not made.\n"
           "\n"
           "Names are taken as given and may hold any character Windows-1252 can; procedure\n"
           "and control names match without regard to case. A name longer than its field\n"
           "(application 12, group 4, control 41, procedure and user 255) is refused.\n"
           "\n"
           "Commands:\n";
    for (const auto& c : commands()) {
        out << "  " << c.name;
        // A command without arguments has an empty string here, never null, so looking at its
        // first character is enough.
        if (*c.arguments) out << " " << c.arguments;
        out << "\n";
        // Descriptions hold their own line breaks; splitting them gives each line the same indent
        // of six blanks.
        std::istringstream lines(c.description);
        for (std::string line; std::getline(lines, line);) out << "      " << line << "\n";
    }
    out << "\nExit status: 0 done, 1 refused or the store could not be used, 2 wrong usage,\n"
           "3 the journal could not be written (a change is then not made).\n";
    return out.str();
}

// Works in a fixed order: options, command, argument count, conversion, store path, journal, store
// and then the command itself. Up to the opening of the journal a return may be direct; once the
// failure handler is set, every return has to go through finish().
int AdminTool::run(const std::vector<std::string>& arguments) {
    std::optional<std::string> storePath, journalPath;
    std::size_t at = 0;
    // Options count only up to the first word that does not start with --, so in "create
    // --parents" the second word reaches the command. Each is acted on as it is met: --help needs
    // no command, but an unknown option ahead of it ends the run first.
    for (; at < arguments.size(); ++at) {
        const std::string& a = arguments[at];
        if (a == "--help" || a == "-h") {
            out_ << help();
            return kDone;
        }
        if (a == "--version") {
            out_ << "koblib-admin " TEZRA_VERSION "\n";
            return kDone;
        }
        if (a == "--store" || a == "--journal") {
            // The next word is taken whatever it looks like, so "--store --help" names a store
            // called --help. When an option is given twice the last value counts.
            if (at + 1 >= arguments.size()) {
                err_ << "koblib-admin: " << a << " needs " << (a == "--store" ? "a PATH" : "a FILE")
                     << "\n";
                return kUsage;
            }
            (a == "--store" ? storePath : journalPath) = arguments[++at];
            continue;
        }
        if (a.rfind("--", 0) == 0) {
            err_ << "koblib-admin: unknown option " << a << " (see --help)\n";
            return kUsage;
        }
        break;
    }
    if (at >= arguments.size()) {
        err_ << "koblib-admin: no command given (see --help)\n";
        return kUsage;
    }
    const std::string& name = arguments[at++];
    const Command* command = nullptr;
    for (const auto& c : commands())
        if (name == c.name) command = &c;
    if (!command) {
        err_ << "koblib-admin: unknown command " << name << " (see --help)\n";
        return kUsage;
    }
    // With "--store s.db add-user U1 G1" there are 5 words; the name is at index 2, so at is 3 by
    // now and count is 2, which add-user allows.
    const std::size_t count = arguments.size() - at;
    if (count < command->minArgs || count > command->maxArgs) {
        err_ << "koblib-admin: usage: koblib-admin " << command->name
             << (*command->arguments ? " " : "") << command->arguments << "\n";
        return kUsage;
    }
    std::vector<std::string> args;
    for (; at < arguments.size(); ++at) {
        // File names stay as the system gives them; names become Windows-1252.
        if (name == "import" || name == "export" || name == "copy" || name == "restore") {
            // Converting would lose a path with characters that Windows-1252 lacks, or with bytes
            // that are no UTF-8, both of which a file system may hold.
            args.push_back(arguments[at]);
            continue;
        }
        const auto text = cp1252Of(arguments[at]);
        if (!text) {
            err_ << "koblib-admin: the argument " << arguments[at]
                 << " is not UTF-8 or holds characters Windows-1252 cannot hold\n";
            return kUsage;
        }
        args.push_back(*text);
    }

    // Read even when --store is given, because openStore takes its timeouts from here.
    const Settings settings = readSettings();
    const std::string path = storePath ? *storePath : settings.storePath;
    if (path.empty()) {
        err_ << settings.problem << "\n";
        return kFailed;
    }
    bool journalFailed = false;
    std::string journalProblem;
    // Opened after the words are checked, so wrong usage leaves no line, and before the store, so
    // a store that cannot be opened is journalled as not done.
    if (journalPath) {
        if (!rt::openJournal(*journalPath)) {
            err_ << "koblib-admin: cannot open the journal " << *journalPath << "\n";
            return kFailed;
        }
        // The tool is its own suite user: the one the host takes for this
        // person when it is given no name.
        auto context = rt::processJournalContext();
        context.suiteUser = context.osUser;
        rt::setJournalContext(std::move(context));
        // Called on this thread, by the write that failed.
        rt::setJournalFailureHandler([&](const std::string& reason) {
            // The failure is only noted here; finish() reads it to choose the exit status. The
            // handler refers to locals of this call and so must be taken down before the call
            // returns.
            journalFailed = true;
            journalProblem = reason;
        });
    }
    // Made with or without --journal, since the wrapper and the commands refer to it either way.
    // The journal takes Windows-1252, hence the conversion of the store's description.
    AdminJournal journal(command->name, joined(args), rt::fromUtf8(describeStore(path)),
                         journalPath.value_or(""));
    // Closes the journal, drops the handler and settles the exit status.
    auto finish = [&](int code) {
        if (journalPath) {
            rt::closeJournal();
            rt::setJournalFailureHandler(nullptr);
        }
        // A write that failed without stopping the change, such as the second line of notDone(),
        // is told to the person here. It turns 0 into 3, while a command that failed anyway keeps
        // its 1.
        if (!journalFailed || journal.stoppedChange()) return code;
        err_ << "koblib-admin: " << journalProblem << "; what this command did is not in it\n";
        return code == kDone ? kNotJournalled : code;
    };

    // The wrapper refers to *store, so it is declared after it and thereby destroyed before it.
    std::unique_ptr<StoreBackend> store;
    std::optional<JournalledStore> journalled;
    // Neither command works on a store that is open beforehand: create makes the one at the path,
    // and copy opens the two it is given.
    if (name != "create" && name != "copy") {
        auto opened = openStore(path, settings);
        if (!opened.ok()) {
            err_ << explained(opened.failure()) << "\n";
            // This holds for commands that only read, too: a list whose store cannot be opened
            // also leaves a line with done false.
            journal.notDone(opened.failure().reason);
            return finish(kFailed);
        }
        store = std::move(opened.value());
        journalled.emplace(*store, journal);
    }
    // For create and copy both store pointers are null, so their functions must work from the path
    // or the arguments alone.
    Call call{journalled ? &*journalled : nullptr, store.get(), path, args, out_, journal};
    // A store made is no transaction of a store: its line goes in first.
    const Outcome<Done> made = name == "create" ? journal.beforeCommit() : Done{};
    // When the line for create cannot be written, that failure takes the place of the result and
    // the command does not run.
    const Said result = made.ok() ? command->run(call) : Said(made.failure());
    if (!result.ok()) {
        std::string reason = explained(result.failure());
        if (command->changes) reason += "; nothing was changed";
        err_ << reason << "\n";
        // The journal gets the bare reason, without the size limit note and the closing words
        // meant for the person.
        journal.notDone(result.failure().reason);
        // Tells a change that the journal stopped, status 3, from one that the store or the
        // command refused, status 1.
        return finish(journal.stoppedChange() ? kNotJournalled : kFailed);
    }
    // A change that went by no transaction of the tool's is journalled now.
    if (command->changes && !journal.written()) journal.beforeCommit();
    // Empty after list and after an export to -, whose text is already on this stream and must
    // stay readable by import.
    if (!result.value().empty()) out_ << "koblib-admin: " << result.value() << "\n";
    return finish(kDone);
}

}  // namespace koblib
