// Load, unload, TEZRA_INIT and TEZRA_KILL over the recording fakes.

#include <gmock/gmock.h>

#include <thread>

#include "ModuleFixture.h"
#include "classlib/ErrorStatusClass.h"
#include "classlib/FuzzyClass.h"
#include "classlib/TranslatorClass.h"
#include "tezra.h"

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// What one full TEZRA_INIT records: the 350 bindings, then the chain.
std::vector<std::string> fullInit(const std::string& bound, const std::string& arguments) {
    std::vector<std::string> lines;
    // The bound name is the manager in use, the arguments are the pair as the host gave it. They
    // differ when the host gives null: "EXLS.SetErrors ModuleErrors" but "KVOR_INIT null null". In
    // all 350 + 5 = 355 lines.
    for (const auto& label : fileLabels()) lines.push_back(label + ".SetErrors " + bound);
    for (const char* entry : {"KVOR_INIT", "ZAFIRON_INIT", "QUVO_INIT", "ZUR_INIT", "XOTAB_INIT"})
        lines.push_back(std::string(entry) + " " + arguments);
    return lines;
}

// The kill chain runs in the same order as the init chain, not in reverse, and its lines carry no
// arguments.
const std::vector<std::string> kFullKill = {"KVOR_KILL", "ZAFIRON_KILL", "QUVO_KILL", "ZUR_KILL",
                                            "XOTAB_KILL"};

TEST_F(ModuleTest, LoadMakesAndStartsTheModulesOwnObjects) {
    ASSERT_NE(module::ModuleErrors(), nullptr);
    EXPECT_EQ(module::ActiveErrors(), module::ModuleErrors());
    EXPECT_EQ(module::ActiveIniManager(), module::ModuleIniManager());
    ASSERT_NE(module::ThreadErrorStatus(), nullptr);
    // load() hands its own thread's status to the error manager, so the two pointers agree only on
    // the thread that loaded the module.
    EXPECT_EQ(module::ModuleErrors()->Status(), module::ThreadErrorStatus());
    EXPECT_EQ(module::ModuleIniManager()->FileName(), "TEZRA.INI");
    EXPECT_TRUE(module::ModuleIniManager()->Initialised());
    EXPECT_EQ(module::ModuleIniManager()->Mode(), 0);
    EXPECT_EQ(module::ModuleIniManager()->Flags(), 0);
    EXPECT_TRUE(module::ModuleTranslator()->Initialised());
    const FuzzyClass& fuzzy = *module::ModuleFuzzyMatcher();
    EXPECT_TRUE(fuzzy.Initialised());
    EXPECT_EQ(fuzzy.Option(1), 1);
    EXPECT_EQ(fuzzy.Option(2), 0);
    EXPECT_FALSE(module::InitCalled());
    EXPECT_FALSE(module::KillCalled());
    EXPECT_THAT(calls(), IsEmpty()) << "loading calls no neighbour";
}

TEST_F(ModuleTest, UnloadDestroysTheModulesObjectsAndCallsNoNeighbour) {
    // TearDown() unloads again; with the module's pointers already null, both steps of that second
    // unload return at once.
    module::unload();
    EXPECT_EQ(module::ActiveErrors(), nullptr);
    EXPECT_EQ(module::ActiveIniManager(), nullptr);
    EXPECT_EQ(module::ModuleErrors(), nullptr);
    EXPECT_EQ(module::ModuleIniManager(), nullptr);
    EXPECT_EQ(module::ModuleTranslator(), nullptr);
    EXPECT_EQ(module::ModuleFuzzyMatcher(), nullptr);
    EXPECT_EQ(module::ThreadErrorStatus(), nullptr);
    EXPECT_THAT(calls(), IsEmpty());
}

// Looks between the two steps of the unload, while the objects still exist.
TEST_F(ModuleTest, UnloadKillsEachOfTheModulesServicesBeforeDestroyingThem) {
    // TearDown() kills the same objects a second time before it destroys them, so their Kill() has
    // to bear being repeated. The error manager is not checked because killServices() does not
    // kill it.
    module::killServices();
    ASSERT_NE(module::ModuleFuzzyMatcher(), nullptr);
    ASSERT_NE(module::ModuleTranslator(), nullptr);
    ASSERT_NE(module::ModuleIniManager(), nullptr);
    EXPECT_FALSE(module::ModuleFuzzyMatcher()->Initialised());
    EXPECT_FALSE(module::ModuleTranslator()->Initialised());
    EXPECT_FALSE(module::ModuleIniManager()->Initialised());
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(ModuleTest, InitAdoptsWhatTheHostGivesAndPassesTheArgumentsOnAsGiven) {
    struct Case {
        const char* name;
        bool giveErrors, giveIni;
        const char* bound;
        const char* passedOn;
    };
    // A null keeps the module's own manager in use, yet goes down the chain as null: in the first
    // case the files get ModuleErrors while KVOR_INIT gets two nulls.
    const Case cases[] = {
        {"two nulls", false, false, "ModuleErrors", "null null"},
        {"errors and a null", true, false, "hostErrors", "hostErrors null"},
        {"a null and an INI manager", false, true, "ModuleErrors", "null hostIni"},
        {"both", true, true, "hostErrors", "hostErrors hostIni"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh load, since a second TEZRA_INIT within one load returns at once.
        reload();
        TEZRA_INIT(c.giveErrors ? &hostErrors : nullptr, c.giveIni ? &hostIni : nullptr);
        EXPECT_THAT(calls(), ElementsAreArray(fullInit(c.bound, c.passedOn)));
        EXPECT_EQ(module::ActiveErrors(), c.giveErrors ? &hostErrors : module::ModuleErrors());
        EXPECT_EQ(module::ActiveIniManager(),
                  c.giveIni ? static_cast<INIClass*>(&hostIni) : module::ModuleIniManager());
        EXPECT_TRUE(module::InitCalled());
        EXPECT_FALSE(module::KillCalled());
    }
}

TEST_F(ModuleTest, SecondInitDoesNothingWhateverItsArguments) {
    TEZRA_INIT(nullptr, nullptr);
    // All 355 lines of the first call; any more would mean a binding or a chain entry ran again.
    const std::size_t first = calls().size();
    TEZRA_INIT(&hostErrors, &hostIni);
    EXPECT_EQ(calls().size(), first);
    EXPECT_EQ(module::ActiveErrors(), module::ModuleErrors());
    EXPECT_EQ(module::ActiveIniManager(), module::ModuleIniManager());
}

TEST_F(ModuleTest, KillWithoutInitRunsTheChainOnceAndTouchesNothingElse) {
    TEZRA_KILL();
    TEZRA_KILL();
    // Five lines for two calls: the second finds the flag set.
    EXPECT_THAT(calls(), ElementsAreArray(kFullKill));
    EXPECT_TRUE(module::KillCalled());
    EXPECT_FALSE(module::InitCalled());
    EXPECT_EQ(module::ActiveErrors(), module::ModuleErrors());
    EXPECT_EQ(module::ActiveIniManager(), module::ModuleIniManager());
    // TEZRA_KILL only runs the chain; the module's own services live on until unload().
    EXPECT_TRUE(module::ModuleIniManager()->Initialised());
}

TEST_F(ModuleTest, FirstInitAfterKillStillRunsInFull) {
    TEZRA_KILL();
    // The two flags are independent: the 5 kill lines are followed by the full 355.
    TEZRA_INIT(&hostErrors, nullptr);
    std::vector<std::string> expected = kFullKill;
    for (auto& line : fullInit("hostErrors", "hostErrors null")) expected.push_back(line);
    EXPECT_THAT(calls(), ElementsAreArray(expected));
}

TEST_F(ModuleTest, KillAfterInitLeavesTheAdoptedManagersInUse) {
    TEZRA_INIT(&hostErrors, &hostIni);
    TEZRA_KILL();
    EXPECT_EQ(module::ActiveErrors(), &hostErrors);
    EXPECT_EQ(module::ActiveIniManager(), &hostIni);
    EXPECT_TRUE(module::ModuleIniManager()->Initialised());
}

// A library of the chain that calls back finds the flag already set.
TEST_F(ModuleTest, CallsBackFromTheChainReturnAtOnce) {
    // The call back comes after the 350 bindings, midway through the chain. Were the flag set only
    // at the end, otherErrors would be adopted and the bindings and chain recorded again.
    fakes::calls().onNextCall("ZAFIRON_INIT", [&] { TEZRA_INIT(&otherErrors, &otherIni); });
    TEZRA_INIT(&hostErrors, nullptr);
    EXPECT_THAT(calls(), ElementsAreArray(fullInit("hostErrors", "hostErrors null")));
    EXPECT_EQ(module::ActiveErrors(), &hostErrors);
    // The host gave no INI manager, so an adopted otherIni would show here.
    EXPECT_EQ(module::ActiveIniManager(), module::ModuleIniManager());

    fakes::calls().clear();
    fakes::calls().onNextCall("QUVO_KILL", [] { TEZRA_KILL(); });
    TEZRA_KILL();
    EXPECT_THAT(calls(), ElementsAreArray(kFullKill));
}

TEST_F(ModuleTest, UnloadAfterAdoptionLeavesTheHostsManagersAlone) {
    TEZRA_INIT(&hostErrors, &hostIni);
    // Gives the host's managers state that a kill or a fresh start would change, so the checks
    // after unload() can tell. The line this records is removed by clear() below.
    hostIni.Init("host.ini", 0, 0);
    hostErrors.SetProcedureName("Host");
    TEZRA_KILL();
    fakes::calls().clear();

    module::unload();
    EXPECT_THAT(calls(), IsEmpty()) << "neither killed nor passed on";
    EXPECT_EQ(module::ActiveErrors(), nullptr);
    EXPECT_EQ(module::ActiveIniManager(), nullptr);
    EXPECT_TRUE(hostIni.Initialised());
    EXPECT_EQ(hostIni.FileName(), "host.ini");
    EXPECT_EQ(hostErrors.ProcedureName(), "Host");
}

TEST_F(ModuleTest, EachLoadRunsInitAndKillOnceMore) {
    TEZRA_INIT(nullptr, nullptr);
    TEZRA_KILL();
    reload();
    EXPECT_FALSE(module::InitCalled());
    EXPECT_FALSE(module::KillCalled());
    TEZRA_INIT(nullptr, nullptr);
    TEZRA_KILL();
    // One cycle only: reload() also empties the record, so the first load's lines are gone.
    std::vector<std::string> expected = fullInit("ModuleErrors", "null null");
    for (auto& line : kFullKill) expected.push_back(line);
    EXPECT_THAT(calls(), ElementsAreArray(expected));
}

TEST_F(ModuleTest, EveryThreadHasItsOwnErrorStatus) {
    ErrorStatusClass* mine = module::ThreadErrorStatus();
    ErrorStatusClass* first = nullptr;
    ErrorStatusClass* second = nullptr;
    // Each thread has ended, and its status been destroyed, before the next starts, so the address
    // may be reused: first and second are compared with mine but not with each other, and neither
    // may be dereferenced.
    std::thread([&] { first = module::ThreadErrorStatus(); }).join();
    std::thread([&] { second = module::ThreadErrorStatus(); }).join();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, mine);
    EXPECT_NE(second, mine);
    EXPECT_EQ(module::ThreadErrorStatus(), mine) << "asking again gives the same one";
}

// The runtime has few thread slots: an unload that kept its slot would run
// them out, and a later load would find no status for its error manager.
TEST_F(ModuleTest, UnloadGivesBackTheThreadSlot) {
    for (int cycle = 0; cycle < 100; ++cycle) {
        SCOPED_TRACE(cycle);
        reload();
        ASSERT_NE(module::ThreadErrorStatus(), nullptr);
        // load() starts the error manager only if it gets a status, so both are checked in each
        // cycle.
        ASSERT_EQ(module::ModuleErrors()->Status(), module::ThreadErrorStatus());
    }
}

}  // namespace
