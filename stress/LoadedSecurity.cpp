/*
 * Finds the already loaded KOBLIB, looks up four of its functions, and converts between string
 * views or strings and KOBLIB's own text types around each call. The calls do not check their
 * pointers, so found() must be true first.
 */
#include "LoadedSecurity.h"

#include <dlfcn.h>

#include <algorithm>

#include "Resolve.h"

namespace {

// Passes pointer and length without copying, so the caller's characters must outlive the call.
KobText text(std::string_view t) {
    return {t.data(), t.size()};
}

// The reported size is capped at the size of the text field, so a larger one cannot make the copy
// read past it.
std::string answer(const KobAnswer& a) {
    return std::string(a.text, std::min(a.size, sizeof a.text));
}

}  // namespace

LoadedSecurity::LoadedSecurity() {
    // Null when the library is not loaded yet; otherwise this adds a reference that keeps it in
    // the process until the destructor.
    handle_ = dlopen(KOBLIB_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    resolve(handle_, "O_VERIFI", verify_);
    resolve(handle_, "LEERSPR", procedureSecurity_);
    resolve(handle_, "LEERSCC", controlSecurity_);
    resolve(handle_, "O_TRAERTF", record_);
}

LoadedSecurity::~LoadedSecurity() {
    if (handle_) dlclose(handle_);
}

bool LoadedSecurity::found() const {
    return verify_ && procedureSecurity_ && controlSecurity_ && record_;
}

std::uint8_t LoadedSecurity::verify(std::string_view procedure, std::string_view application,
                                    std::string_view user) const {
    return verify_(text(procedure), text(application), text(user));
}

std::string LoadedSecurity::procedureSecurity(std::string_view procedure,
                                              std::string_view application) const {
    return answer(procedureSecurity_(text(procedure), text(application)));
}

std::string LoadedSecurity::controlSecurity(std::string_view group, std::string_view control,
                                            std::string_view procedure,
                                            std::string_view application) const {
    return answer(controlSecurity_(text(group), text(control), text(procedure), text(application),
                                   kKobNoOption));
}

void LoadedSecurity::record(std::string_view procedure, std::string_view module,
                            std::string_view application, std::string_view underscoreName) const {
    record_(text(procedure), text(module), text(application), text(underscoreName));
}
