#include "module/ModuleState.h"

#include <atomic>
#include <cstdint>

#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"
#include "classlib/FuzzyClass.h"
#include "classlib/INIClass.h"
#include "classlib/TranslatorClass.h"
#include "components/Neighbours.h"
#include "module/DataFiles.h"
#include "runtime/Thread.h"
#include "tezra.h"

namespace module {
namespace {

// Plain pointers, not objects with destructors, so that they are made and
// destroyed exactly where and in the order the load and the unload say.
TranslatorClass* gModuleTranslator = nullptr;
FuzzyClass* gModuleFuzzyMatcher = nullptr;
ErrorClass* gModuleErrors = nullptr;
INIClass* gModuleIniManager = nullptr;

// Atomic because menus on other threads read them while the host's thread
// may be adopting its managers.
std::atomic<ErrorClass*> gActiveErrors{nullptr};
std::atomic<INIClass*> gActiveIniManager{nullptr};

// Plain bytes: the host calls TEZRA_INIT and TEZRA_KILL from one thread.
// Each is set before its chain runs, so a call back from the chain returns.
std::uint8_t gInitCalled = 0;
std::uint8_t gKillCalled = 0;

// A runtime thread slot rather than a thread_local with a destructor, which
// would keep dlclose from unloading the library.
rt::SlotId gStatusSlot = -1;

}  // namespace

void load() {
    if (gModuleErrors) return;
    gInitCalled = 0;
    gKillCalled = 0;
    gStatusSlot =
        rt::allocateThreadSlot([]() -> void* { return new ErrorStatusClass; },
                               [](void* status) { delete static_cast<ErrorStatusClass*>(status); });

    gModuleTranslator = new TranslatorClass;
    gModuleFuzzyMatcher = new FuzzyClass;
    gModuleErrors = new ErrorClass;
    gModuleIniManager = new INIClass;

    // Without a free slot the manager keeps no status, which it allows.
    if (ErrorStatusClass* status = ThreadErrorStatus()) gModuleErrors->Init(*status);
    gModuleIniManager->Init("TEZRA.INI", 0, 0);
    gActiveIniManager = gModuleIniManager;
    gActiveErrors = gModuleErrors;
    gModuleTranslator->Init();
    gModuleFuzzyMatcher->Init();
    gModuleFuzzyMatcher->SetOption(1, 1);
    gModuleFuzzyMatcher->SetOption(2, 0);
}

void unload() {
    killServices();
    destroyServices();
}

void killServices() {
    if (!gModuleErrors) return;
    gModuleFuzzyMatcher->Kill();
    gModuleTranslator->Kill();
    gModuleIniManager->Kill();
}

void destroyServices() {
    if (!gModuleErrors) return;
    gActiveIniManager = nullptr;
    gActiveErrors = nullptr;

    // The host's managers, if adopted, are the host's to kill and destroy.
    delete gModuleIniManager;
    gModuleIniManager = nullptr;
    delete gModuleErrors;
    gModuleErrors = nullptr;
    delete gModuleTranslator;
    gModuleTranslator = nullptr;
    delete gModuleFuzzyMatcher;
    gModuleFuzzyMatcher = nullptr;

    // Destroys every thread's status still alive.
    rt::freeThreadSlot(gStatusSlot);
    gStatusSlot = -1;
}

ErrorClass* ActiveErrors() {
    return gActiveErrors;
}
INIClass* ActiveIniManager() {
    return gActiveIniManager;
}
ErrorClass* ModuleErrors() {
    return gModuleErrors;
}
INIClass* ModuleIniManager() {
    return gModuleIniManager;
}
TranslatorClass* ModuleTranslator() {
    return gModuleTranslator;
}
FuzzyClass* ModuleFuzzyMatcher() {
    return gModuleFuzzyMatcher;
}

ErrorStatusClass* ThreadErrorStatus() {
    return static_cast<ErrorStatusClass*>(rt::threadSlotValue(gStatusSlot));
}

bool InitCalled() {
    return gInitCalled != 0;
}
bool KillCalled() {
    return gKillCalled != 0;
}

}  // namespace module

extern "C" void TEZRA_INIT(ErrorClass* errors, INIClass* ini) {
    using namespace module;
    if (gInitCalled == 1) return;
    gInitCalled = 1;
    if (errors) gActiveErrors = errors;
    if (ini) gActiveIniManager = ini;
    bindDataFiles(gActiveErrors);
    // The arguments as received: the module's own managers are never passed on.
    components::initNeighbours(errors, ini);
}

extern "C" void TEZRA_KILL() {
    using namespace module;
    if (gKillCalled == 1) return;
    gKillCalled = 1;
    components::killNeighbours();
}
