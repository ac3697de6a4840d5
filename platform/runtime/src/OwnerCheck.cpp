#include "OwnerCheck.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/Window.h"

namespace rt {

#ifdef TEZRA_OWNER_CHECKS

void detail::checkOwner(const char* operation, WindowId window, ThreadNumber owner) {
    const ThreadNumber caller = currentThread();
    if (caller == owner) return;
    // One write, so that the line stays whole beside other threads' output.
    std::fprintf(stderr,
                 "tzruntime: %s called on thread %d, but window %llu belongs to thread %d\n",
                 operation, caller, static_cast<unsigned long long>(window), owner);
    std::abort();
}

bool ownerChecksEnabled() {
    return true;
}

#else

bool ownerChecksEnabled() {
    return false;
}

#endif

}  // namespace rt
