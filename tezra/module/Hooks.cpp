// The library's load and unload hooks, in libtezra.so alone: the tests of the
// module call module::load() and module::unload() themselves.

#include "module/ModuleState.h"
#include "tezra_testing.h"

namespace {

TezraUnloadObserver gUnloadObserver = nullptr;
void* gUnloadContext = nullptr;

__attribute__((constructor)) void loadTezra() {
    module::load();
}

__attribute__((destructor)) void unloadTezra() {
    module::unload();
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
