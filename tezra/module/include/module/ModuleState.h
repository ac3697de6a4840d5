#pragma once

// The module's process-wide state: its own service objects, made when the
// library loads and destroyed when it unloads, and the managers in use.
//
// load() and unload() are the library's load and unload hooks; the platform
// calls them once each, and tests call them directly. Everything else here
// may be read from any thread while the library is loaded. The managers in
// use are those of the host once TEZRA_INIT has adopted them; all pointers
// are null before load() and after unload().

class ErrorClass;
class ErrorStatusClass;
class FuzzyClass;
class INIClass;
class TranslatorClass;

namespace module {

void load();
void unload();

// unload() in its two steps: kill the module's own service objects, then
// destroy them. Tests call the first alone to see the objects killed while
// they still exist.
void killServices();
void destroyServices();

ErrorClass* ActiveErrors();
INIClass* ActiveIniManager();

ErrorClass* ModuleErrors();
INIClass* ModuleIniManager();
TranslatorClass* ModuleTranslator();
FuzzyClass* ModuleFuzzyMatcher();

// The calling thread's error status, made the first time the thread asks
// and destroyed when it ends; the loading thread's is made by load().
ErrorStatusClass* ThreadErrorStatus();

bool InitCalled();
bool KillCalled();

}  // namespace module
