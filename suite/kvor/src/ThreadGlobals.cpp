#include "ThreadGlobals.h"

#include <atomic>

#include "runtime/Thread.h"

namespace kvor {
namespace {

// Trivially destructible on purpose: nothing of KVOR may need a destructor
// after the unload hook has run.
std::atomic<rt::SlotId> slot{-1};

// KVOR keeps no thread_local of its own: the runtime's slot is one atomic
// load away, and a library that is unloaded while threads that touched its
// TLS live on leaves them a block that leak checkers trip over.
void destroy(void* value) {
    // Runs on the ending thread itself, or at unload for every thread.
    delete static_cast<ThreadGlobals*>(value);
}

}  // namespace

bool ThreadGlobals::install() {
    slot = rt::allocateThreadSlot([]() -> void* { return new ThreadGlobals; }, destroy);
    return slot >= 0;
}

void ThreadGlobals::remove() {
    rt::freeThreadSlot(slot);
    slot = -1;
}

ThreadGlobals* ThreadGlobals::current() {
    return static_cast<ThreadGlobals*>(rt::threadSlotValue(slot));
}

FileManager* ThreadGlobals::file(FileIndex index) {
    auto& manager = files_[index];
    if (!manager) manager.emplace(kFileLabels[index]);
    return &*manager;
}

}  // namespace kvor
