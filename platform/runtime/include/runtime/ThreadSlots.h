#pragma once

// Thread slots: one value per thread for a library. `create` runs on the
// thread the value is for, the first time that thread asks (the allocating
// thread gets its value at once). `destroy` runs when that thread ends, or
// for every remaining value when the slot is freed. Thread-safe.
//
// Per-thread state of other libraries lives here, never in a thread_local
// with a destructor: such a destructor pins the library so that dlclose
// would not unload it.

#include <functional>

namespace rt {

using SlotId = int;
SlotId allocateThreadSlot(std::function<void*()> create, std::function<void(void*)> destroy);
void* threadSlotValue(SlotId slot);
void freeThreadSlot(SlotId slot);

}  // namespace rt
