// libkoblib.so as a host loads it: its settings read at load, the exported
// calls, its two windows, and a dlclose that really unloads it. This program
// does not link KOBLIB; it loads it by path.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include "Environment.h"
#include "PgServer.h"
#include "PgStore.h"
#include "StoreFiles.h"
#include "koblib.h"
#include "kvor.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/Thread.h"
#include "suite/testing/JournalFile.h"

namespace koblib {
namespace {

using ::testing::ElementsAre;

// The result only points into `s`. Passing text("demo") straight to a call is fine, as the
// temporary string lives until the full expression ends; keeping the result in a variable would
// leave it dangling.
KobText text(const std::string& s) {
    return {s.data(), s.size()};
}
// Copies by size, so padding blanks survive and the tests can tell "G   " from "G" and two blanks
// from an empty answer.
std::string said(const KobAnswer& a) {
    return {a.text, a.size};
}

// Holds one dlopen of the library and the entry points found in it. The pointer types come from
// the headers through decltype, which needs no symbol at link time, so a changed signature reaches
// these calls without linking KOBLIB. Check loaded() before calling through a pointer, because
// each is null until its symbol is found. After unload() the pointers still hold their old
// addresses and must not be called.
class Library {
  public:
    Library() {
        // RTLD_NOW makes an unresolved function fail here rather than at its first call, and
        // RTLD_LOCAL keeps the library's symbols from serving objects loaded later.
        handle_ = dlopen(KOBLIB_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        verify = reinterpret_cast<decltype(verify)>(dlsym(handle_, "O_VERIFI"));
        procedureSecurity =
            reinterpret_cast<decltype(procedureSecurity)>(dlsym(handle_, "LEERSPR"));
        controlSecurity = reinterpret_cast<decltype(controlSecurity)>(dlsym(handle_, "LEERSCC"));
        record = reinterpret_cast<decltype(record)>(dlsym(handle_, "O_TRAERTF"));
        kob045 = reinterpret_cast<decltype(kob045)>(dlsym(handle_, "KOB045"));
        kob070 = reinterpret_cast<decltype(kob070)>(dlsym(handle_, "KOB070"));
        userGroup = reinterpret_cast<decltype(userGroup)>(dlsym(handle_, "KOBLIB_UserGroup"));
        mayRun = reinterpret_cast<decltype(mayRun)>(dlsym(handle_, "KOBLIB_MayRun"));
        favourites = reinterpret_cast<decltype(favourites)>(dlsym(handle_, "KOBLIB_Favourites"));
        setFavourite =
            reinterpret_cast<decltype(setFavourite)>(dlsym(handle_, "KOBLIB_SetFavourite"));
        recentStarts =
            reinterpret_cast<decltype(recentStarts)>(dlsym(handle_, "KOBLIB_RecentStarts"));
        recordStart = reinterpret_cast<decltype(recordStart)>(dlsym(handle_, "KOBLIB_RecordStart"));
    }
    // Harmless after an explicit unload(), since the handle is null by then and is not closed
    // twice.
    ~Library() { unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const {
        return handle_ && verify && procedureSecurity && controlSecurity && record && kob045 &&
               kob070 && userGroup && mayRun && favourites && setFavourite && recentStarts &&
               recordStart;
    }
    // True when the library is gone from the process afterwards.
    bool unload() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
        // RTLD_NOLOAD loads nothing: it gives a handle only if the library is still resident. That
        // handle counts as a reference of its own, so it is closed again, or this check would
        // itself keep the library in.
        void* again = dlopen(KOBLIB_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (again) dlclose(again);
        return again == nullptr;
    }

    decltype(&::O_VERIFI) verify = nullptr;
    decltype(&::LEERSPR) procedureSecurity = nullptr;
    decltype(&::LEERSCC) controlSecurity = nullptr;
    decltype(&::O_TRAERTF) record = nullptr;
    decltype(&::KOB045) kob045 = nullptr;
    decltype(&::KOB070) kob070 = nullptr;
    decltype(&::KOBLIB_UserGroup) userGroup = nullptr;
    decltype(&::KOBLIB_MayRun) mayRun = nullptr;
    decltype(&::KOBLIB_Favourites) favourites = nullptr;
    decltype(&::KOBLIB_SetFavourite) setFavourite = nullptr;
    decltype(&::KOBLIB_RecentStarts) recentStarts = nullptr;
    decltype(&::KOBLIB_RecordStart) recordStart = nullptr;

  private:
    void* handle_ = nullptr;
};

// The three home variables point into the temporary folder before a test makes its Library. A test
// that needs KOBLIB_STORE must likewise set it before constructing one, since settings are read at
// load.
class LibraryTest : public ::testing::Test {
  protected:
    LibraryTest() {
        environment_.set("HOME", folder_ / "home");
        environment_.set("XDG_CONFIG_HOME", folder_ / "config");
        environment_.set("XDG_DATA_HOME", folder_ / "data");
    }

    std::string defaultStore() const { return folder_ / "data/tezra/koblib.sqlite"; }

    testsupport::TemporaryFolder folder_;
    testing::Environment environment_;
    // Padded with blanks to twelve characters, while the grants and the expected journal entries
    // say plain TEZRA. The calls therefore have to match through the trailing blanks.
    const std::string app_ = "TEZRA       ";
    const std::string menu_ = "Tezra:TreeApp";
};

TEST_F(LibraryTest, WithNoSettingTheDefaultStoreIsMadeOnFirstUse) {
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    // Loading alone must not touch the disk; the store appears with the verify call below.
    EXPECT_FALSE(std::filesystem::exists(defaultStore()));

    // Starts at 0, so the 1 read after verify can only have been written by that call.
    KVOR_SetByte(KOB_A_MOD, 0);
    EXPECT_EQ(library.verify(text(menu_), text(app_), text("demo")), 1);
    EXPECT_EQ(KVOR_GetByte(KOB_A_MOD), 1);
    EXPECT_EQ(said(library.procedureSecurity(text(menu_), text(app_))), "0");
    EXPECT_EQ(said(library.controlSecurity(text("0001"), text("?LIST1"), text(menu_), text(app_),
                                           kKobNoOption)),
              "  ");
    // The procedure name goes in with a colon in the first text and an underscore in the last; the
    // underscore form is looked for in the store below.
    library.record(text(menu_), text("TEZRA"), text(app_), text("Tezra_TreeApp"));
    // The group the host asks control security for, for the person logged in.
    const passwd* login = getpwuid(geteuid());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(said(library.userGroup(text(login->pw_name))), "0001");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "config/tezra/koblib-demo-store"));
    // Null texts are empty ones: no procedure, nothing allowed.
    EXPECT_EQ(library.verify({nullptr, 40}, {nullptr, 12}, {nullptr, 0}), 0);

    struct stat info {};
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    ASSERT_EQ(::stat(defaultStore().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Opened a second time while the library is still loaded, so what record() wrote must already
    // be visible to another reader. Exactly one procedure also means the checks made before it
    // left no other behind.
    auto store = testing::openStore(defaultStore());
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->contents().value().procedures.size(), 1u);
    EXPECT_EQ(store->contents().value().procedures[0].underscoreName, "Tezra_TreeApp");
    store.reset();

    EXPECT_TRUE(library.unload());
}

// The library that reaches a server, beside KOBLIB's own, is in the process.
bool serverLibraryLoaded() {
    std::string path = KOBLIB_LIBRARY_PATH;
    path = path.substr(0, path.rfind('/')) + "/libkoblib_pg.so";
    // The path is the main library's folder with another file name, so /x/libkoblib.so leads to
    // /x/libkoblib_pg.so. As in Library::unload, the lookup loads nothing and gives back the
    // reference it took.
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (loaded) dlclose(loaded);
    return loaded != nullptr;
}

// Runs the library twice in one process: first on the default file store, then on a server store.
// The first Library must be gone before the second is made, or the second dlopen would return the
// resident copy with the settings it had already read.
TEST_F(LibraryTest, TheServerLibraryIsLoadedForAServerStoreOnlyAndGoesWithKoblib) {
    {
        Library library;
        ASSERT_TRUE(library.loaded()) << dlerror();
        EXPECT_EQ(library.verify(text(menu_), text(app_), text("demo")), 1);
        EXPECT_FALSE(serverLibraryLoaded());  // a file store: libpq stays out
        EXPECT_TRUE(library.unload());
    }
    KOBLIB_NEED_SERVER();
    testing::TestOffice office;
    ASSERT_TRUE(office.owned().addUser("ana", std::nullopt).ok());
    // The grant names neither application nor procedure and still lets ana run Tezra:TreeApp. The
    // user luis has no grant and is refused, which shows the answers come from the server's data.
    ASSERT_TRUE(office.owned().grant({Grantee::user("ana"), std::nullopt, std::nullopt}, {}).ok());
    environment_.set("KOBLIB_STORE", office.newDesk(std::string("ana")));
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    EXPECT_EQ(library.verify(text(menu_), text(app_), text("ana")), 1);
    EXPECT_EQ(library.verify(text(menu_), text(app_), text("luis")), 0);
    EXPECT_TRUE(serverLibraryLoaded());
    EXPECT_TRUE(library.unload());
    // The main library holds the server library, so a reference it failed to drop would show here
    // even though its own unload succeeded.
    EXPECT_FALSE(serverLibraryLoaded());
}

// Each call fails closed in its own form: verify gives 0 and clears the right, the procedure
// counts as secured ("1"), and the control gets "1 ", the same answer as a hidden one.
TEST_F(LibraryTest, ANamedStoreMustExistAndIsNeverCreated) {
    const std::string named = folder_ / "office/koblib.sqlite";
    environment_.set("KOBLIB_STORE", named);
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();

    suite::testing::JournalFile journal;
    ASSERT_TRUE(journal.opened());
    ::testing::internal::CaptureStderr();
    // Starts at 1, so the 0 afterwards shows that a refusal clears the right instead of leaving an
    // older value in place.
    KVOR_SetByte(KOB_A_ADI, 1);
    EXPECT_EQ(library.verify(text(menu_), text(app_), text("demo")), 0);
    EXPECT_EQ(KVOR_GetByte(KOB_A_ADI), 0);
    EXPECT_EQ(said(library.procedureSecurity(text(menu_), text(app_))), "1");
    EXPECT_EQ(said(library.controlSecurity(text("0001"), text("?LIST1"), text(menu_), text(app_),
                                           kKobNoOption)),
              "1 ");
    library.record(text(menu_), text("TEZRA"), text(app_), text("Tezra_TreeApp"));
    const std::string errors = ::testing::internal::GetCapturedStderr();

    // Compared whole, not by substring: four calls met the missing store, yet the message may
    // appear only once. The journal is held to a single entry in the same way.
    EXPECT_EQ(errors, "koblib: store " + named + " does not exist\n");
    EXPECT_THAT(journal.entriesOf("KOBLIB"),
                ElementsAre(R"("entry":"KOBLIB","problem":"koblib: store )" + named +
                            R"( does not exist")"));
    EXPECT_FALSE(std::filesystem::exists(named));
    // Neither the parent folder nor the default store may appear: a named store that is missing is
    // not made and not replaced by the default.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "office"));
    EXPECT_FALSE(std::filesystem::exists(defaultStore()));
    EXPECT_TRUE(library.unload());
}

// The first Library sees no store and is unloaded before the store is made. The second is a fresh
// load that finds it.
TEST_F(LibraryTest, UserGroupAnswersFromTheStoreAndNothingWhenItFails) {
    const std::string named = folder_ / "koblib.sqlite";
    environment_.set("KOBLIB_STORE", named);
    {
        Library library;
        ASSERT_TRUE(library.loaded()) << dlerror();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(said(library.userGroup(text("ana"))), "");  // no store yet: fails closed
        ::testing::internal::GetCapturedStderr();
    }
    {
        auto store = testing::newStore(named);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->addGroup("G", "Grupo G").ok());
        ASSERT_TRUE(store->addUser("ana", std::string("G")).ok());
    }
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    // A known group comes back padded to four characters, while an unknown or empty user gives an
    // empty text rather than four blanks. Callers can therefore tell "no group" by the size.
    EXPECT_EQ(said(library.userGroup(text("ana"))), "G   ");
    EXPECT_EQ(said(library.userGroup(text("nadie"))), "");
    EXPECT_EQ(said(library.userGroup({nullptr, 0})), "");
}

// Uses verify as the yardstick for mayRun, then checks the one difference between them: mayRun
// must not write the four rights.
TEST_F(LibraryTest, MayRunAnswersAsVerifyDoesAndLeavesTheRightsAlone) {
    const std::string named = folder_ / "koblib.sqlite";
    environment_.set("KOBLIB_STORE", named);
    {
        Library library;
        ASSERT_TRUE(library.loaded()) << dlerror();
        suite::testing::JournalFile journal;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(library.mayRun(text(menu_), text(app_), text("ana")), 0);  // no store yet
        ::testing::internal::GetCapturedStderr();
        // The answer 0 looks the same for a refusal and for a store that could not be opened;
        // failClosed in the journal tells them apart.
        EXPECT_THAT(journal.entriesOf("KOBLIB_MayRun"),
                    ElementsAre(::testing::HasSubstr(R"("answer":0,"failClosed":true)")));
    }
    {
        auto store = testing::newStore(named);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->addUser("ana", std::nullopt).ok());
        ASSERT_TRUE(
            store->grant({Grantee::user("ana"), "TEZRA", "TPOL:CONFIG"}, {true, false, true, false})
                .ok());
        ASSERT_TRUE(store->grant({Grantee::everyone(), "TEZRA", "ZUR:BRWTHY"}, {}).ok());
    }
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    const std::string none;
    // Four cases: granted to ana, granted to everyone, granted to nobody, and an empty name.
    for (const std::string& procedure : {std::string("TPOL:CONFIG"), std::string("ZUR:BRWTHY"),
                                         std::string("TPOL:BRWPLT"), none}) {
        // Elsewhere these bytes are seen to hold 0 or 1 after verify, so 7 would not survive a
        // write by mayRun.
        for (auto right : {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY}) KVOR_SetByte(right, 7);
        // mayRun goes first and the rights are checked before verify runs, because verify writes
        // those same bytes and would hide or fake a change.
        const auto mayRun = library.mayRun(text(procedure), text(app_), text("ana"));
        for (auto right : {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY})
            EXPECT_EQ(KVOR_GetByte(right), 7) << procedure;
        EXPECT_EQ(mayRun, library.verify(text(procedure), text(app_), text("ana"))) << procedure;
    }
    // The only grant for this procedure is ana's, so luis is refused. With ZUR:BRWTHY, granted to
    // everyone, this would not hold.
    EXPECT_EQ(library.mayRun(text("TPOL:CONFIG"), text(app_), text("luis")), 0);
}

// Each key a list call hands to its sink.
void collect(KobText key, void* keys) {
    // `keys` must point to a vector of strings, as nothing checks the cast. Each key is copied by
    // its size, so it needs no terminator and may go away once the sink returns.
    static_cast<std::vector<std::string>*>(keys)->emplace_back(key.data, key.size);
}

// Goes through the list calls first with no store, then with a new one. In the first part all four
// must return 0 and leave `keys` empty, so a failed list never looks like a short one.
TEST_F(LibraryTest, TheUsersListsGiveTheirKeysAndAListThatFailsGivesNone) {
    const std::string named = folder_ / "koblib.sqlite";
    environment_.set("KOBLIB_STORE", named);
    {
        Library library;
        ASSERT_TRUE(library.loaded()) << dlerror();
        ::testing::internal::CaptureStderr();
        std::vector<std::string> keys;
        EXPECT_EQ(library.setFavourite(text(app_), text("ana"), text("TPOL:CONFIG"), 1), 0);
        EXPECT_EQ(library.recordStart(text(app_), text("ana"), text("TPOL:CONFIG")), 0);
        EXPECT_EQ(library.favourites(text(app_), text("ana"), collect, &keys), 0);
        EXPECT_EQ(library.recentStarts(text(app_), text("ana"), collect, &keys), 0);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr(named));
        EXPECT_TRUE(keys.empty());
    }
    // The store is only created here; the handle returned is dropped at the end of the statement,
    // and the library opens the file itself.
    ASSERT_NE(testing::newStore(named), nullptr);
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    for (const char* key : {"TPOL:CONFIG", "ZUR:BRWTHY"}) {
        EXPECT_EQ(library.setFavourite(text(app_), text("ana"), text(key), 1), 1);
        EXPECT_EQ(library.recordStart(text(app_), text("ana"), text(key)), 1);
    }
    // Takes TPOL:CONFIG off the favourites only. It was also started first, so the recent list
    // still has it, after ZUR:BRWTHY: latest first.
    EXPECT_EQ(library.setFavourite(text(app_), text("ana"), text("TPOL:CONFIG"), 0), 1);
    std::vector<std::string> favourites, recent;
    EXPECT_EQ(library.favourites(text(app_), text("ana"), collect, &favourites), 1);
    EXPECT_EQ(library.recentStarts(text(app_), text("ana"), collect, &recent), 1);
    EXPECT_THAT(favourites, ElementsAre("ZUR:BRWTHY"));
    EXPECT_THAT(recent, ElementsAre("ZUR:BRWTHY", "TPOL:CONFIG"));
    // A null sink is allowed and the call still reports success.
    EXPECT_EQ(library.favourites(text(app_), text("ana"), nullptr, nullptr), 1);  // no sink
    // No user: refused, and no key.
    ::testing::internal::CaptureStderr();
    // collect appends, so `recent` still holds the two keys from before, and its size at the end
    // shows the refused call added none.
    EXPECT_EQ(library.recentStarts(text(app_), {nullptr, 0}, collect, &recent), 0);
    EXPECT_EQ(library.recordStart(text(app_), text("ana"), {nullptr, 0}), 0);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("koblib: the menu key cannot be empty"));
    EXPECT_EQ(recent.size(), 2u);
}

// Drives the definition window through a scripted user, saves one change, and then asks the
// security calls for the result. Input reaches KOB045 two ways: the procedure, application and
// user through KVOR, the controls and fields as queues.
TEST_F(LibraryTest, Kob045DefinesTheProcedureOfKobProcesoOverTheCallersWindow) {
    const std::string named = folder_ / "koblib.sqlite";
    {
        auto store = testing::newStore(named);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->addGroup("G", "Grupo G").ok());
        // KOB:USUARIO's grant is the one that lets the window save.
        ASSERT_TRUE(store->addUser("ana", std::nullopt).ok());
        ASSERT_TRUE(
            store->grant({Grantee::user("ana"), "TEZRA", "KOB045"}, {false, true, false, false})
                .ok());
    }
    environment_.set("KOBLIB_STORE", named);
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    // Pads the 13 characters of Tezra:TreeApp with 12 blanks to 25. The window title and the
    // journal entry below are expected without them.
    const std::string proceso = menu_ + std::string(25 - menu_.size(), ' ');
    KVOR_SetText(KOB_PROCESO, proceso.data(), proceso.size());
    KVOR_SetText(KOB_APLICACION, app_.data(), app_.size());
    KVOR_SetText(KOB_USUARIO, "ana", 3);

    rt::Queue<KobControlRecord> controls;
    for (const char* name : {"?Button7", "?Button4"}) {
        // The name is a fixed-width field, so it is blanked first; otherwise the rest of it would
        // keep whatever the buffer held before.
        std::memset(controls.buffer().NOMBRECONTROL, ' ', sizeof(KobControlRecord::NOMBRECONTROL));
        std::memcpy(controls.buffer().NOMBRECONTROL, name, std::strlen(name));
        controls.append();
    }
    // Makes ?Button4 the current record. The position and buffer are checked after the call, as
    // KOB045 must go through the whole queue and still leave it here.
    controls.load(2);
    rt::Queue<KobFieldRecord> fields;  // empty, as the menu hands it over

    rt::WindowLayout callerLayout;
    callerLayout.title = "Politicas";
    rt::Window caller(callerLayout);
    caller.open();
    caller.publish();

    rt::HeadlessBackend backend;
    rt::WindowSnapshot seen;
    bool callerBlocked = false;
    // Queued now and run later, while kob045 has its window open. The numbers are control numbers
    // in that window, and rows count from 1, so choose(6, 2) takes the second control appended,
    // ?Button4.
    backend.then([&](rt::HeadlessUser& user) {
        // Taken before any input, so the row text checked below shows the state the window opened
        // with, not the setting the script makes.
        seen = user.seen();
        // Whether the caller's window is blocked can only be seen while the other one is open, so
        // it is noted here and checked afterwards.
        const auto below = backend.lastSnapshotOf(caller.id());
        callerBlocked = below && below->blocked;
        user.tick(2, true);    // security defined
        user.choose(6, 2);     // ?Button4
        user.acceptRow(8, 2);  // hidden
        user.press(12);        // "&Guardar"
    });
    rt::setBackend(&backend);
    suite::testing::JournalFile journal;
    library.kob045(&controls, &fields);
    // The backend is a local object, so it is unhooked before it goes out of scope.
    rt::setBackend(nullptr);

    EXPECT_EQ(seen.title, "Seguridad de Tezra:TreeApp");
    EXPECT_TRUE(callerBlocked);
    ASSERT_NE(seen.control(6), nullptr);
    ASSERT_EQ(seen.control(6)->rows.size(), 2u);
    EXPECT_EQ(seen.control(6)->rows[1].text, "?Button4 \x97 Sin restricci\xF3n");
    EXPECT_TRUE(seen.control(10)->hidden);  // no fields handed over
    EXPECT_EQ(backend.closed(), 1);         // its own window, not the caller's
    EXPECT_TRUE(caller.isOpen());
    // The caller's queue is as it was handed over.
    EXPECT_EQ(controls.position(), 2);
    EXPECT_EQ(std::string(controls.buffer().NOMBRECONTROL, 8), "?Button4");
    EXPECT_THAT(journal.entriesOf("KOB045").front(),
                ::testing::HasSubstr(R"("procedure":"Tezra:TreeApp","application":"TEZRA",)"
                                     R"("controls":2,"fields":0)"));
    // What was saved is what the calls now answer.
    EXPECT_EQ(said(library.procedureSecurity(text(menu_), text(app_))), "1");
    // The script picks no group, and the change lands on G, the only one in the store.
    EXPECT_EQ(said(library.controlSecurity(text("G   "), text("?Button4"), text(menu_), text(app_),
                                           kKobNoOption)),
              "1 ");
    // This answer proves the most: "1" and "1 " are also what a failed store gives, but two blanks
    // come only from a store that was read.
    EXPECT_EQ(said(library.controlSecurity(text("G   "), text("?Button7"), text(menu_), text(app_),
                                           kKobNoOption)),
              "  ");
    caller.close();
}

// Runs KOB070 as a thread of its own, the way its exported signature is used here, and compares
// the rights before and after with the same marker value as the mayRun test.
TEST_F(LibraryTest, Kob070ListsTheCompaniesOnItsOwnThreadAndLeavesTheRightsAlone) {
    const std::string named = folder_ / "koblib.sqlite";
    {
        auto store = testing::newStore(named);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->addUser("ana", std::nullopt).ok());
        // The name is split in two because a hex escape takes every hex digit that follows:
        // written together, \xED and the "a" after it would be read as one escape.
        ASSERT_TRUE(store
                        ->addCompany("01",
                                     "Compa\xF1\xED"
                                     "a Norte")
                        .ok());
        ASSERT_TRUE(store->addCompany("02", "Sur").ok());
        ASSERT_TRUE(store->addCompany("03", "Oeste").ok());
        // Gives each company a different standing: 03 is allowed to ana by name, 01 to everyone
        // through the null user, and 02 to nobody. The three rows expected below differ
        // accordingly.
        ASSERT_TRUE(store->allowCompany(std::string("ana"), "03").ok());
        ASSERT_TRUE(store->allowCompany(std::nullopt, "01").ok());
        // Only the fourth right is set, the view-only one, which is why controls 4 and 5 must be
        // disabled.
        ASSERT_TRUE(
            store->grant({Grantee::user("ana"), "TEZRA", "KOB070"}, {false, false, false, true})
                .ok());
    }
    environment_.set("KOBLIB_STORE", named);
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    KVOR_SetText(KOB_USUARIO, "ana", 3);
    KVOR_SetText(KOB_APLICACION, app_.data(), app_.size());
    // What a menu on another thread read from its O_VERIFI stays as it was.
    for (auto right : {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY}) KVOR_SetByte(right, 7);

    // Guards `seen` and `shownOn`, which the script writes on KOB070's thread and the test reads
    // on this one.
    std::mutex mutex;
    rt::WindowSnapshot seen;
    rt::ThreadNumber shownOn = 0;
    rt::HeadlessBackend backend;
    backend.then([&](rt::HeadlessUser& user) {
        std::lock_guard lock(mutex);
        seen = user.seen();
        shownOn = rt::currentThread();
        user.press(6);  // "&Cerrar"
    });
    rt::setBackend(&backend);
    suite::testing::JournalFile journal;
    const rt::ThreadNumber started = rt::startThread(library.kob070, 25000, "KOB070");
    ASSERT_NE(started, 0);
    // The window is served through `backend` on the other thread, so that thread has to end before
    // the backend is unhooked. The wait is bounded, so a window that stays open fails the test
    // instead of hanging it.
    ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(10)));
    rt::setBackend(nullptr);

    std::lock_guard lock(mutex);
    // The script noted the thread it ran on; it must be the one just started, not the test's own.
    EXPECT_EQ(shownOn, started);
    EXPECT_EQ(seen.title, "Compa\xF1ias de Acceso");
    const auto* list = seen.control(2);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (const auto& row : list->rows) rows.push_back(row.text);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_THAT(rows, ElementsAre("01 \x97 Compa\xF1\xED"
                                  "a Norte \x97 S\xED (todos los usuarios)",
                                  "02 \x97 Sur \x97 No", "03 \x97 Oeste \x97 S\xED"));
    // View only: the person may look, not change.
    EXPECT_TRUE(seen.control(4)->disabled);
    EXPECT_TRUE(seen.control(5)->disabled);
    EXPECT_EQ(backend.closed(), 1);
    for (auto right : {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY})
        EXPECT_EQ(KVOR_GetByte(right), 7);
    EXPECT_THAT(journal.entriesOf("KOB070"),
                ElementsAre(R"("entry":"KOB070","user":"ana","application":"TEZRA")"));
}

}  // namespace
}  // namespace koblib
