#pragma once

// What libtezra.so shows of its load and unload hooks to the test that loads
// it with dlopen. Not for hosts.

class ErrorClass;
class INIClass;

// Called at the end of the unload hook with the references as the unload
// left them.
using TezraUnloadObserver = void (*)(void* context, ErrorClass* activeErrors,
                                     INIClass* activeIniManager);

extern "C" {

// The error manager in use; set by the load hook.
ErrorClass* TEZRA_ActiveErrorsForTesting();
void TEZRA_SetUnloadObserverForTesting(TezraUnloadObserver observer, void* context);

}  // extern "C"
