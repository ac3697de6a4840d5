// The library's load and unload hooks, in libtezra.so alone: the tests of the
// module call module::load() and module::unload() themselves.

#include "module/ModuleState.h"

namespace {

__attribute__((constructor)) void loadTezra() {
    module::load();
}

__attribute__((destructor)) void unloadTezra() {
    module::unload();
}

}  // namespace
