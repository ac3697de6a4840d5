// The real libtezra.so, loaded by path: its load hook makes the module's
// state, its unload hook ends it, and dlclose really unloads the library and
// the neighbours that only it pulled in. This program links none of them.
// The hooks' effects are watched through the test's own build of the
// library, which adds two entry points that the shipped one lacks.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "testsupport/TemporaryHome.h"
#include "tezra_testing.h"

namespace {

// Splits the build's colon-separated list, so "a.so:b.so" gives two paths. An empty list gives
// none, as the first getline fails at once.
std::vector<std::string> neighbourPaths() {
    std::vector<std::string> paths;
    std::istringstream in(NEIGHBOUR_LIBRARY_PATHS);
    for (std::string path; std::getline(in, path, ':');) paths.push_back(path);
    return paths;
}

// RTLD_NOLOAD returns a handle only for a library that is already in the process, so asking loads
// nothing. A handle found this way adds a reference, which is dropped at once; kept, it would hold
// the library in memory past the test's own dlclose.
bool loaded(const std::string& path) {
    void* again = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (again) dlclose(again);
    return again != nullptr;
}

// What the observer saw. The managers start at the non-null address 1, so a null read afterwards
// must have been written by the observer and can't be a leftover default.
struct Unloaded {
    int times = 0;
    ErrorClass* activeErrors = reinterpret_cast<ErrorClass*>(1);
    INIClass* activeIniManager = reinterpret_cast<INIClass*>(1);
};

// Runs inside dlclose, so the Unloaded that context points to must outlive that call.
void observeUnload(void* context, ErrorClass* errors, INIClass* ini) {
    auto* unloaded = static_cast<Unloaded*>(context);
    unloaded->times++;
    unloaded->activeErrors = errors;
    unloaded->activeIniManager = ini;
}

// Counts the calls of Kill and still lets the base class do its work, so a Kill by the library
// would show without changing how the manager behaves.
class HostIni : public INIClass {
  public:
    void Kill() override {
        kills++;
        INIClass::Kill();
    }
    int kills = 0;
};

// The cast is unchecked: the caller must name the exact signature of the entry point. A missing
// name gives null, which the tests assert against before calling.
template <typename Function>
Function entry(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

class TezraLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A neighbour already in memory would make the later checks of loading and unloading prove
        // nothing. A fatal failure here also keeps the test body from running.
        for (const auto& path : neighbourPaths()) ASSERT_FALSE(loaded(path)) << path;
    }

    // Keeps the neighbours' own files (KOBLIB's store among them) out of the
    // home folder of whoever runs the tests.
    testsupport::TemporaryHome home_{testsupport::HomeFor::ThisProcess};
};

TEST_F(TezraLibraryTest, TheShippedLibraryHasNoTestHooksAndUnloadsWhole) {
    void* library = dlopen(TEZRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"TEZRA_INIT", "TEZRA_KILL", "TEZRA_TREEAPP"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // dlsym on a handle searches the library's dependencies too, so null means that the neighbours
    // don't export these names either.
    for (const char* name : {"TEZRA_ActiveErrorsForTesting", "TEZRA_SetUnloadObserverForTesting"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    ASSERT_EQ(dlclose(library), 0);
    // dlclose may return 0 and still leave the library resident, so its absence is checked
    // separately.
    EXPECT_FALSE(loaded(TEZRA_LIBRARY_PATH));
    for (const auto& path : neighbourPaths()) EXPECT_FALSE(loaded(path)) << path;
}

TEST_F(TezraLibraryTest, LoadHookRunsOnDlopenAndUnloadHookOnDlclose) {
    // Later rounds show that an unload leaves nothing behind that stops the next load from setting
    // up its state again.
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        void* library = dlopen(TEZRA_TEST_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        for (const auto& path : neighbourPaths()) EXPECT_TRUE(loaded(path)) << path;

        auto activeErrors = entry<ErrorClass* (*)()>(library, "TEZRA_ActiveErrorsForTesting");
        auto observe = entry<void (*)(TezraUnloadObserver, void*)>(
            library, "TEZRA_SetUnloadObserverForTesting");
        ASSERT_NE(activeErrors, nullptr);
        ASSERT_NE(observe, nullptr);
        EXPECT_NE(activeErrors(), nullptr) << "the module's own error manager is in use";
        EXPECT_NE(dlsym(library, "TEZRA_INIT"), nullptr);
        EXPECT_NE(dlsym(library, "TEZRA_KILL"), nullptr);
        EXPECT_EQ(dlsym(library, "_ZN6module4loadEv"), nullptr) << "only TEZRA_ leaves it";

        Unloaded unloaded;
        // The observer is kept in the library's own data, which goes with each unload, so every
        // round has to register it again.
        observe(observeUnload, &unloaded);
        ASSERT_EQ(dlclose(library), 0);
        EXPECT_EQ(unloaded.times, 1);
        EXPECT_EQ(unloaded.activeErrors, nullptr);
        EXPECT_EQ(unloaded.activeIniManager, nullptr);
        EXPECT_FALSE(loaded(TEZRA_TEST_LIBRARY_PATH));
        for (const auto& path : neighbourPaths()) EXPECT_FALSE(loaded(path)) << path;
    }
}

// The host's managers go in through TEZRA_INIT and TEZRA_KILL comes before the unload. The host's
// INI manager must then be unkilled and initialised, and its error manager must keep its procedure
// name.
TEST_F(TezraLibraryTest, UnloadAfterAdoptionLeavesTheHostsManagersAlone) {
    ErrorClass hostErrors;
    HostIni hostIni;
    hostIni.Init("host.ini");
    hostErrors.SetProcedureName("Host");

    void* library = dlopen(TEZRA_TEST_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto init = entry<void (*)(ErrorClass*, INIClass*)>(library, "TEZRA_INIT");
    auto kill = entry<void (*)()>(library, "TEZRA_KILL");
    auto activeErrors = entry<ErrorClass* (*)()>(library, "TEZRA_ActiveErrorsForTesting");
    auto observe =
        entry<void (*)(TezraUnloadObserver, void*)>(library, "TEZRA_SetUnloadObserverForTesting");
    ASSERT_TRUE(init && kill && activeErrors && observe);

    init(&hostErrors, &hostIni);
    EXPECT_EQ(activeErrors(), &hostErrors);
    kill();
    Unloaded unloaded;
    observe(observeUnload, &unloaded);
    ASSERT_EQ(dlclose(library), 0);

    EXPECT_EQ(unloaded.times, 1);
    EXPECT_EQ(unloaded.activeErrors, nullptr);
    EXPECT_EQ(unloaded.activeIniManager, nullptr);
    EXPECT_EQ(hostIni.kills, 0);
    EXPECT_TRUE(hostIni.Initialised());
    EXPECT_EQ(hostErrors.ProcedureName(), "Host");
    EXPECT_FALSE(loaded(TEZRA_TEST_LIBRARY_PATH));
}

}  // namespace
