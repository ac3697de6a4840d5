#pragma once

// TEZRA, the policies menu of the suite: the entry points a host calls.
//
// The host calls TEZRA_INIT once after loading the library and TEZRA_KILL
// once before unloading it, both from one thread and never at the same time;
// each runs at most once per load, and a later call returns at once.

class ErrorClass;
class INIClass;

extern "C" {

// Adopts the host's error and INI managers (a null keeps the module's own),
// binds the calling thread's 350 file managers to the error manager in use
// and passes the call on, with the arguments exactly as given, to KVOR,
// ZAFIRON, QUVO, ZUR and XOTAB. The host's managers must outlive the module.
void TEZRA_INIT(ErrorClass* errors, INIClass* ini);

// Passes the shutdown on to KVOR, ZAFIRON, QUVO, ZUR and XOTAB. The module's
// own state is left for the unload.
void TEZRA_KILL();

// The tree menu, on the calling thread; its response is left in the
// thread's GlobalResponse.
void TEZRA_TREEAPP();

}  // extern "C"
