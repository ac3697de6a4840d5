#pragma once

// Internal: the check that an owner-only operation of a window runs on the
// window's own thread. Debug and sanitizer builds have it; a release build
// compiles it away, so the check costs nothing where it is not wanted.

#include "runtime/Event.h"

#if !defined(NDEBUG) || defined(TEZRA_SANITIZED)
#define TEZRA_OWNER_CHECKS 1
#endif

namespace rt::detail {

#ifdef TEZRA_OWNER_CHECKS
// Stops the process, naming the operation and both threads, when the calling
// thread is not `owner`.
void checkOwner(const char* operation, WindowId window, ThreadNumber owner);
#else
inline void checkOwner(const char*, WindowId, ThreadNumber) {}
#endif

}  // namespace rt::detail
