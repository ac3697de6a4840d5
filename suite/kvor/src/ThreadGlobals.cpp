#include "ThreadGlobals.h"

#include <atomic>

#include "runtime/Thread.h"

namespace kvor {
namespace {

// Trivially destructible on purpose: nothing of KVOR may need a destructor
// after the unload hook has run.
std::atomic<rt::SlotId> slot{-1};

// The calling thread's copy, so that the file managers are one step away. A
// plain pointer has no destructor, so it does not keep dlclose from
// unloading KVOR the way a thread_local object would.
thread_local ThreadGlobals* mine = nullptr;

void destroy(void* value) {
    auto* globals = static_cast<ThreadGlobals*>(value);
    // Runs on the ending thread itself, or at unload for every thread.
    if (mine == globals) mine = nullptr;
    delete globals;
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
    if (!mine) mine = static_cast<ThreadGlobals*>(rt::threadSlotValue(slot));
    return mine;
}

FileManager* ThreadGlobals::file(FileIndex index) {
    auto& manager = files_[index];
    if (!manager) manager.emplace(kFileLabels[index]);
    return &*manager;
}

}  // namespace kvor
