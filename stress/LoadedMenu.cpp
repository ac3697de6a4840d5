/*
 * Opens the library by path, keeps its entry points as function pointers, and on closing checks
 * that it really left the process. The constructor reports no failure, so loaded() must be true
 * before the calls that go through those pointers.
 */
#include "LoadedMenu.h"

#include <dlfcn.h>

#include <sstream>

#include "Resolve.h"

namespace {

// RTLD_NOLOAD yields a handle only when the library is already present, but that handle counts as
// a reference, so it is given back at once.
bool inProcess(const std::string& path) {
    void* again = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (again) dlclose(again);
    return again != nullptr;
}

}  // namespace

LoadedMenu::LoadedMenu() {
    handle_ = dlopen(TEZRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    resolve(handle_, "TEZRA_INIT", init_);
    resolve(handle_, "TEZRA_KILL", kill_);
    resolve(handle_, "TEZRA_TREEAPP", treeApp_);
    // dlsym through the module's handle finds what it loaded with it.
    resolve(handle_, "KVOR_SetText", setText_);
    resolve(handle_, "TEZRA_SetUnloadObserverForTesting", observeUnload_);
    resolve(handle_, "TEZRA_ActiveErrorsForTesting", activeErrors_);
}

LoadedMenu::~LoadedMenu() {
    if (handle_) unload();
}

bool LoadedMenu::loaded() const {
    return handle_ && init_ && kill_ && treeApp_ && setText_ && observeUnload_ && activeErrors_ &&
           activeErrors_() != nullptr;
}

bool LoadedMenu::unload() {
    if (!handle_) return false;
    // Set before dlclose, during which the count must rise; the lambda captures nothing, so it
    // converts to a plain function pointer and gets the object as self.
    if (observeUnload_)
        observeUnload_(
            [](void* self, ErrorClass*, INIClass*) { static_cast<LoadedMenu*>(self)->unloads_++; },
            this);
    const bool closed = dlclose(handle_) == 0;
    handle_ = nullptr;
    return closed && unloads_ == 1 && stillLoaded().empty();
}

void LoadedMenu::setGlobal(int global, std::string_view text) const {
    setText_(global, text.data(), text.size());
}

std::vector<std::string> LoadedMenu::stillLoaded() {
    std::vector<std::string> left;
    std::istringstream paths(TEZRA_LIBRARY_PATH ":" NEIGHBOUR_LIBRARY_PATHS);
    for (std::string path; std::getline(paths, path, ':');)
        if (inProcess(path)) left.push_back(path);
    return left;
}
