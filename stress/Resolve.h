#pragma once

// Points `out` at the entry point `name` of a library opened with dlopen;
// null when the library did not open or has no such name.

#include <dlfcn.h>

template <typename Function>
void resolve(void* library, const char* name, Function& out) {
    out = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}
