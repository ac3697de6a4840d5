// Server stores through libkoblib_pg.so, loaded from the folder this
// library was loaded from (never from a search path) on the first need.

#include <dlfcn.h>

#include <mutex>

#include "ServerModule.h"
#include "ServerStores.h"
#include "StoreLocation.h"

namespace koblib {
namespace {

constexpr const char* kModuleName = "libkoblib_pg.so";

std::mutex mutex;
void* module = nullptr;
KoblibOpenServerStore entry = nullptr;

// libpq, and the libraries it loads, set up state of their own once (user
// lookups, Kerberos, TLS) that they never free. Unloaded with the server
// library, that state would be lost, not freed, at every load; pinned, it
// is set up once for the process, and the server library itself still goes.
void pinClientLibrary(void* serverLibrary) {
    Dl_info info{};
    void* client = ::dlsym(serverLibrary, "PQlibVersion");
    if (!client || ::dladdr(client, &info) == 0 || !info.dli_fname) return;
    if (void* pinned = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        ::dlclose(pinned);
}

// This library's own folder.
std::string ownFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&openServerStore), &info) == 0 || !info.dli_fname)
        return ".";
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

Outcome<std::unique_ptr<StoreBackend>> openServerStore(const std::string& uri,
                                                       const ServerSettings& settings) {
    {
        std::lock_guard lock(mutex);
        if (!entry) {
            const std::string path = ownFolder() + "/" + kModuleName;
            module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module) {
                entry =
                    reinterpret_cast<KoblibOpenServerStore>(::dlsym(module, KOBLIB_SERVER_ENTRY));
                pinClientLibrary(module);
            }
            if (!entry) {
                const char* why = ::dlerror();
                if (module) ::dlclose(module);
                module = nullptr;
                return Failure{FailureKind::Other,
                               "koblib: store " + describeStore(uri) +
                                   " is a PostgreSQL server, and the library that reaches one (" +
                                   path + ") cannot be loaded: " + (why ? why : "no reason given")};
            }
        }
    }
    Failure failure;
    StoreBackend* store = entry(uri.c_str(), &settings, &failure);
    if (!store) return failure;
    return std::unique_ptr<StoreBackend>(store);
}

void releaseServerStores() {
    std::lock_guard lock(mutex);
    if (module) ::dlclose(module);
    module = nullptr;
    entry = nullptr;
}

}  // namespace koblib
