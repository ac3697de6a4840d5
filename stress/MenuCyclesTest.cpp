// Soak: the menu opened and closed many times on the headless backend, and
// libtezra.so loaded and unloaded many times with its hooks run each time,
// over the real neighbours. Nothing may be left behind: after each unload
// neither the module nor a neighbour is still in the process, resident
// memory stays flat, and the leak checker of the address-sanitizer build
// (which CI runs these under) finds nothing at exit. The number of cycles
// is TEZRA_STRESS_CYCLES.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "LoadedMenu.h"
#include "ResidentMemory.h"
#include "StressCounts.h"
#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "kvor.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/Thread.h"
#include "testsupport/TemporaryHome.h"
#include "tezra_protocol.h"

namespace {

constexpr std::size_t kMenuRows = 15;
// How far resident memory may move between the first tenth of the cycles
// and the end: allocator noise, not a cycle's worth of anything.
constexpr long kFlatKiB = 2048;

class MenuCycles : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::setBackend(&backend);
        ini.Init((home.path() / "host.ini").string());
        while (rt::takeNotification()) {
        }
    }
    void TearDown() override { rt::setBackend(nullptr); }

    void setGlobals(const LoadedMenu& menu) {
        menu.setGlobal(KOB_APLICACION, "APP");
        menu.setGlobal(KOB_USUARIO, "usuario");
        menu.setGlobal(KOB_GRUPO, "0001");
    }

    // One use of the menu: expand, search, collapse, close. True when the
    // person saw the whole menu and the window closed, and the menu told
    // thread 1 once that it had opened.
    bool useMenu(const LoadedMenu& menu) {
        backend.reset();
        std::size_t rowsSeen = 0;
        backend.then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
        backend.then([](rt::HeadlessUser& u) { u.confirm(LOC_FIND, "Ayuda"); });
        backend.then([&](rt::HeadlessUser& u) {
            if (const auto* list = u.seen().control(LIST1)) rowsSeen = list->rows.size();
            u.press(BUTTON8);
        });
        backend.then([](rt::HeadlessUser& u) { u.close(); });
        menu.treeApp();
        int opened = 0;
        while (auto n = rt::takeNotification()) opened += n->code == 1;
        return rowsSeen == kMenuRows && backend.opened() == 1 && backend.closed() == 1 &&
               opened == 1;
    }

    void expectFlat(const char* what, long atTenth, long atEnd) {
        std::printf("%s: resident %ld KiB after the first tenth, %ld KiB at the end\n", what,
                    atTenth, atEnd);
        RecordProperty("residentKiBAfterTenth", static_cast<int>(atTenth));
        RecordProperty("residentKiBAtEnd", static_cast<int>(atEnd));
        if (!stress::residentMemoryMeaningful()) return;
        EXPECT_GT(atTenth, 0);
        EXPECT_LE(atEnd - atTenth, kFlatKiB) << what;
    }

    testsupport::TemporaryHome home{testsupport::HomeFor::ThisProcess};
    rt::HeadlessBackend backend;
    ErrorClass hostErrors;
    INIClass ini;
};

TEST_F(MenuCycles, OpeningAndClosingTheMenuLeavesNothingBehind) {
    const long cycles = stress::cycleCount();
    const long tenth = std::max(1L, cycles / 10);
    LoadedMenu menu;
    ASSERT_TRUE(menu.loaded());
    menu.init(&hostErrors, &ini);
    setGlobals(menu);
    long atTenth = 0;
    for (long cycle = 1; cycle <= cycles; ++cycle) {
        ASSERT_TRUE(useMenu(menu)) << "cycle " << cycle;
        if (cycle == tenth) atTenth = stress::residentKiB();
    }
    expectFlat("open and close", atTenth, stress::residentKiB());
    EXPECT_TRUE(rt::waitForThreads(std::chrono::seconds(30)));
    menu.kill();
    EXPECT_TRUE(menu.unload());
}

TEST_F(MenuCycles, LoadingAndUnloadingTheLibraryLeavesNothingBehind) {
    ASSERT_TRUE(LoadedMenu::stillLoaded().empty());
    const long cycles = stress::cycleCount();
    const long tenth = std::max(1L, cycles / 10);
    long atTenth = 0;
    for (long cycle = 1; cycle <= cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        LoadedMenu menu;
        ASSERT_TRUE(menu.loaded());
        menu.init(&hostErrors, &ini);
        setGlobals(menu);
        ASSERT_TRUE(useMenu(menu));
        menu.kill();
        ASSERT_TRUE(menu.unload()) << "still loaded: " << LoadedMenu::stillLoaded().size();
        if (cycle == tenth) atTenth = stress::residentKiB();
    }
    expectFlat("load and unload", atTenth, stress::residentKiB());
    // The host's managers are the host's: the module never ended them.
    EXPECT_TRUE(ini.Initialised());
}

}  // namespace
