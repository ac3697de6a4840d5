#pragma once

// libtezra.so loaded by path, as a host loads it, with the entry points the
// soak and fault tests call: the tests' build of it, which adds the unload
// observer and the look at the error manager to the shipped library. The program links neither the
// module nor its neighbours, so that unloading can be checked to unload them all. KVOR's globals
// are set through the loaded KVOR. Not thread-safe: one test thread loads, calls and unloads.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ErrorClass;
class INIClass;

class LoadedMenu {
  public:
    LoadedMenu();
    ~LoadedMenu();  // unloads, when still loaded
    LoadedMenu(const LoadedMenu&) = delete;
    LoadedMenu& operator=(const LoadedMenu&) = delete;

    // True when the library loaded with every entry point below and its load
    // hook made the module's own error manager.
    bool loaded() const;
    // Closes the library. True when its unload hook ran once and neither
    // libtezra.so nor any neighbour it pulled in is left in the process.
    bool unload();

    // The host's calls.
    void init(ErrorClass* errors, INIClass* ini) const { init_(errors, ini); }
    void kill() const { kill_(); }
    void treeApp() const { treeApp_(); }
    // Sets one of KVOR's text globals (KvorText).
    void setGlobal(int global, std::string_view text) const;

    // What is still loaded of the module and its neighbours, by path.
    static std::vector<std::string> stillLoaded();

  private:
    void* handle_ = nullptr;
    void (*init_)(ErrorClass*, INIClass*) = nullptr;
    void (*kill_)() = nullptr;
    void (*treeApp_)() = nullptr;
    void (*setText_)(int, const char*, std::size_t) = nullptr;
    ErrorClass* (*activeErrors_)() = nullptr;
    void (*observeUnload_)(void (*)(void*, ErrorClass*, INIClass*), void*) = nullptr;
    int unloads_ = 0;
};
