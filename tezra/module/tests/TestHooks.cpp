// What the library test's own build of libtezra.so adds to it: a look at the
// error manager in use, and an observer of the unload hook. The shipped
// library has neither, so no program that loads it can run code at unload.

#include "module/ModuleState.h"
#include "tezra_testing.h"

namespace {

TezraUnloadObserver gUnloadObserver = nullptr;
void* gUnloadContext = nullptr;

// Destructors of a lower priority run later, so this one runs after the
// library's own unload hook, which has the default priority.
__attribute__((destructor(101))) void observeUnload() {
    if (gUnloadObserver)
        gUnloadObserver(gUnloadContext, module::ActiveErrors(), module::ActiveIniManager());
}

}  // namespace

extern "C" ErrorClass* TEZRA_ActiveErrorsForTesting() {
    return module::ActiveErrors();
}

extern "C" void TEZRA_SetUnloadObserverForTesting(TezraUnloadObserver observer, void* context) {
    gUnloadObserver = observer;
    gUnloadContext = context;
}
