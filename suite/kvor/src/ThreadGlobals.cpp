#include "ThreadGlobals.h"

#include <atomic>

#include "runtime/Thread.h"

namespace kvor {
namespace {

// Trivially destructible on purpose: nothing of KVOR may need a destructor
// after the unload hook has run.
std::atomic<rt::SlotId> slot{-1};

}  // namespace

bool ThreadGlobals::install() {
    slot = rt::allocateThreadSlot([]() -> void* { return new ThreadGlobals; },
                                  [](void* value) { delete static_cast<ThreadGlobals*>(value); });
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
    if (!manager) manager = std::make_unique<FileManager>(kFileLabels[index]);
    return manager.get();
}

}  // namespace kvor
