// The whole loop on a temporary store: the real libtezra.so (which loads the
// real libkoblib.so) runs its menu on the headless backend, a scripted person
// defines security with Alt+F12 and KOB045, koblib-admin grants and revokes,
// and the menu obeys. This program links neither library; it loads the
// module by path as a host does, and shares KVOR and the runtime with it.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "AdminRun.h"
#include "Environment.h"
#include "StoreFiles.h"
#include "koblib.h"
#include "kvor.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/MessageBox.h"
#include "runtime/Thread.h"

namespace koblib {
namespace {

using ::testing::ElementsAre;

// Controls of the menu window and of KOB045's.
constexpr int kMenuButton4 = 10;
constexpr int kMenuButton3 = 9;
constexpr int kSecured = 2, kGroups = 4, kControls = 6, kSetting = 8, kSave = 12, kCancel = 13;
constexpr int kHiddenRow = 2;
constexpr int kButton4Row = 5;  // the fifth guarded control the menu hands over

void setGlobal(int global, const std::string& text) {
    KVOR_SetText(global, text.data(), text.size());
}

// libtezra.so with libkoblib.so under it, loaded for one test; KOBLIB reads
// its settings as it loads.
class Module {
  public:
    Module() {
        handle_ = dlopen(TEZRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        treeApp = reinterpret_cast<void (*)()>(dlsym(handle_, "TEZRA_TREEAPP"));
        koblib_ = dlopen(KOBLIB_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (koblib_)
            userGroup = reinterpret_cast<decltype(userGroup)>(dlsym(koblib_, "KOBLIB_UserGroup"));
    }
    ~Module() {
        if (koblib_) dlclose(koblib_);
        if (handle_) dlclose(handle_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return treeApp && userGroup; }

    void (*treeApp)() = nullptr;
    decltype(&::KOBLIB_UserGroup) userGroup = nullptr;

  private:
    void* handle_ = nullptr;
    void* koblib_ = nullptr;
};

class LoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        environment_.set("HOME", folder_ / "home");
        environment_.set("XDG_CONFIG_HOME", folder_ / "config");
        environment_.set("XDG_DATA_HOME", folder_ / "data");
        environment_.set("KOBLIB_STORE", path_);
        // G may run the menu and define its security; H may run the menu.
        for (const std::vector<std::string>& command : {
                 std::vector<std::string>{"create"},
                 {"add-group", "G", "Grupo G"},
                 {"add-group", "H", "Grupo H"},
                 {"add-user", "ana", "G"},
                 {"add-user", "luis", "H"},
                 {"grant", "group:G", "TEZRA", "Tezra:TreeApp", "add,change,delete"},
                 {"grant", "group:G", "TEZRA", "KOB045", "change"},
                 {"grant", "group:H", "TEZRA", "Tezra:TreeApp", "view-only"},
             })
            admin(command);
        setGlobal(KOB_APLICACION, "TEZRA");
        setGlobal(KOB_CNFOPCION, "1.0");
        setGlobal(GLO_BOTON, "");
        rt::setBackend(&backend_);
    }
    void TearDown() override {
        rt::setBackend(nullptr);
        while (rt::takeNotification()) {
        }
    }

    void admin(std::vector<std::string> command) {
        command.insert(command.begin(), {"--store", path_});
        const auto result = testing::runAdmin(command);
        ASSERT_EQ(result.status, 0) << command[2] << ": " << result.err;
    }

    // Sets the globals as a host does for the user it runs as, KOB:GRUPO from the store.
    void runAs(Module& module, const std::string& user) {
        setGlobal(KOB_USUARIO, user);
        const KobAnswer group = module.userGroup({user.data(), user.size()});
        ASSERT_EQ(group.size, 4u);
        KVOR_SetText(KOB_GRUPO, group.text, group.size);
        module.treeApp();
        ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(10)));
    }

    // The first picture of the menu window that the last run drew.
    rt::SnapshotPtr firstMenuFrame() const {
        for (const auto& s : backend_.snapshots())
            if (s->title == "Politicas") return s;
        return nullptr;
    }

    testsupport::TemporaryFolder folder_;
    testing::Environment environment_;
    std::string path_ = folder_ / "koblib.sqlite";
    rt::HeadlessBackend backend_;
};

TEST_F(LoopTest, ControlSecurityDefinedWithAltF12IsWhatTheMenuThenObeys) {
    Module module;
    ASSERT_TRUE(module.loaded()) << dlerror();

    // As ana, of group G: Alt+F12, Yes, and in KOB045 switch security on and
    // hide ?Button4 for G. Meanwhile another thread's 99999 reaches the menu,
    // which the person had hidden.
    rt::WindowId menu = 0;
    bool menuHiddenWhileOpen = false, menuBlockedWhileOpen = false, heldWhileOpen = false;
    bool shownAfter = false;
    std::string kob045Title;
    backend_.answer(rt::kButtonYes);
    backend_.then([&](rt::HeadlessUser& user) {
        menu = user.window().id();
        user.press(kMenuButton3);  // hides the menu
    });
    backend_.then([&](rt::HeadlessUser& user) { user.pressKey(rt::keys::AltF12); });
    backend_.then([&](rt::HeadlessUser& user) {
        kob045Title = user.seen().title;
        const auto below = backend_.lastSnapshotOf(menu);
        menuHiddenWhileOpen = below && below->hidden;
        menuBlockedWhileOpen = below && below->blocked;
        std::thread([menu] { rt::post(menu, rt::Event::user(99999)); }).join();
        user.tick(kSecured, true);
        user.choose(kGroups, 1);  // G
        user.choose(kControls, kButton4Row);
    });
    backend_.then([&](rt::HeadlessUser& user) {
        // Still held: the menu has not drawn itself again.
        const auto below = backend_.lastSnapshotOf(menu);
        heldWhileOpen = below && below->hidden;
        user.acceptRow(kSetting, kHiddenRow);
        user.press(kSave);
    });
    backend_.then([&](rt::HeadlessUser& user) {
        shownAfter = user.window().id() == menu && !user.seen().hidden;
        user.close();
    });
    runAs(module, "ana");
    EXPECT_EQ(kob045Title, "Seguridad de Tezra:TreeApp");
    EXPECT_TRUE(menuHiddenWhileOpen);
    EXPECT_TRUE(menuBlockedWhileOpen);
    EXPECT_TRUE(heldWhileOpen);
    EXPECT_TRUE(shownAfter);
    ASSERT_EQ(backend_.boxes().size(), 1u);
    EXPECT_EQ(backend_.boxes()[0].caption, "TEZRA VERSION 1.0");

    // Again as ana: the button is hidden in the first frame. As luis, of H: shown.
    for (const auto& [user, hidden] : {std::pair{"ana", true}, std::pair{"luis", false}}) {
        SCOPED_TRACE(user);
        backend_.reset();
        runAs(module, user);
        const auto first = firstMenuFrame();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->control(kMenuButton4), nullptr);
        EXPECT_EQ(first->control(kMenuButton4)->hidden, hidden);
        EXPECT_FALSE(first->control(kMenuButton3)->hidden);
    }
    const auto exported = testing::runAdmin({"--store", path_, "list"});
    EXPECT_THAT(exported.out, ::testing::HasSubstr("security \"TEZRA\" \"Tezra:TreeApp\"\n"));
    EXPECT_THAT(
        exported.out,
        ::testing::HasSubstr("control \"TEZRA\" \"G\" \"Tezra:TreeApp\" \"?Button4\" hidden\n"));
}

TEST_F(LoopTest, Kob045CancelledChangesNothing) {
    Module module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    const std::string before = testing::runAdmin({"--store", path_, "list"}).out;
    backend_.answer(rt::kButtonYes);
    bool reached = false;
    backend_.then([&](rt::HeadlessUser& user) { user.pressKey(rt::keys::AltF12); });
    backend_.then([&](rt::HeadlessUser& user) {
        reached = user.seen().title == "Seguridad de Tezra:TreeApp";
        user.tick(kSecured, true);
        user.choose(kControls, kButton4Row);
        user.acceptRow(kSetting, kHiddenRow);
        user.press(kCancel);
    });
    runAs(module, "ana");
    EXPECT_TRUE(reached);
    EXPECT_EQ(testing::runAdmin({"--store", path_, "list"}).out, before);
    backend_.reset();
    runAs(module, "ana");
    EXPECT_FALSE(firstMenuFrame()->control(kMenuButton4)->hidden);
}

// With procedure security on for the menu, each help row is there only while
// the user may run its procedure, as the tool grants and revokes it.
TEST_F(LoopTest, GrantAndRevokeThroughTheToolChangeTheHelpRows) {
    Module module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    admin({"security", "on", "TEZRA", "Tezra:TreeApp"});
    auto helpRows = [&](const char* user) {
        backend_.reset();
        runAs(module, user);
        std::vector<std::string> rows;
        const auto first = firstMenuFrame();
        if (!first) return rows;
        // The help branch follows the last row of "Politicas".
        bool inHelp = false;
        for (const auto& row : first->control(1)->rows) {
            if (inHelp) rows.push_back(row.text);
            inHelp = inHelp || row.text == "Compa\xF1ias de Acceso";
        }
        return rows;
    };
    EXPECT_THAT(helpRows("ana"), ElementsAre());
    admin({"grant", "group:G", "TEZRA", "AYUDASDELSISTEMA", "run"});
    admin({"grant", "user:ana", "TEZRA", "zur:brwthy", "view-only"});
    admin({"grant", "everyone", "*", "ZUR:GENAYUDA", "run"});
    EXPECT_THAT(helpRows("ana"), ElementsAre("Ayuda", "Registro", "Generar Ayuda sobre..."));
    EXPECT_THAT(helpRows("luis"), ElementsAre("Generar Ayuda sobre..."));
    admin({"revoke", "user:ana", "TEZRA", "ZUR:BRWTHY"});
    admin({"grant", "group:G", "TEZRA", "ZUR:TREEAYUDA", "run"});
    EXPECT_THAT(helpRows("ana"),
                ElementsAre("Ayuda", "Buscar Ayuda sobre...", "Generar Ayuda sobre..."));
    admin({"revoke", "group:G", "TEZRA", "Tezra:TreeApp"});
    EXPECT_THAT(helpRows("ana"), ElementsAre());
    EXPECT_EQ(backend_.opened(), 0);  // ana may not open the menu any more
}

}  // namespace
}  // namespace koblib
