#pragma once

// Threads of the runtime. Every thread that touches the runtime gets a number
// the first time it does; thread 1 is the thread that loaded the runtime, the
// host's first thread. Every call here is thread-safe.
//
// Per-thread state of other libraries lives in thread slots, never in a
// thread_local with a destructor: such a destructor pins the library so that
// dlclose would not unload it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace rt {

using ThreadNumber = int;

// The calling thread's number, giving it one if it has none yet.
ThreadNumber currentThread();

using Procedure = void (*)();
using TextProcedure = void (*)(const char* argument);

// Linux threads do not grow their stacks, so a request below this floor is
// raised to it. The request itself is what the journal records.
inline constexpr std::size_t kStackFloor = 512 * 1024;

// Starts a procedure on a new thread and returns its number, or 0 when no
// thread could be started. The text argument is copied; the procedure sees it
// NUL-terminated for as long as it runs. `name` is the procedure's exported
// name, for the journal.
ThreadNumber startThread(Procedure procedure, std::size_t stackSize, std::string_view name = {});
ThreadNumber startThread(TextProcedure procedure, std::size_t stackSize, std::string_view argument,
                         std::string_view name = {});

// Threads started by startThread that have not ended yet.
int runningThreads();
// Waits until every started thread has ended; false on timeout.
bool waitForThreads(std::chrono::milliseconds timeout);

// Slots: one value per thread for a library. `create` runs on the thread the
// value is for, the first time that thread asks (the allocating thread gets
// its value at once). `destroy` runs when that thread ends, or for every
// remaining value when the slot is freed.
using SlotId = int;
SlotId allocateThreadSlot(std::function<void*()> create, std::function<void(void*)> destroy);
void* threadSlotValue(SlotId slot);
void freeThreadSlot(SlotId slot);

// Hooks run on a thread started by the runtime, right after it starts and
// right before it ends.
using HookId = int;
HookId addThreadHooks(std::function<void(ThreadNumber)> started,
                      std::function<void(ThreadNumber)> ending);
void removeThreadHooks(HookId hooks);

// Notifications: a code and a parameter sent to a thread. Sending never
// waits for the receiver; each thread keeps its own inbox, in order.
struct Notification {
    ThreadNumber from = 0;
    std::uint32_t code = 0;
    std::intptr_t parameter = 0;
};
// False when the thread number names no thread.
bool notify(ThreadNumber to, std::uint32_t code, std::intptr_t parameter);
std::optional<Notification> takeNotification();
std::optional<Notification> waitNotification(std::chrono::milliseconds timeout);
// Called on the sending thread after each notification is queued, so that a
// GUI host can wake its own loop. Null removes it.
void setNotificationObserver(std::function<void(ThreadNumber to, const Notification&)> observer);

// The next `count` starts fail and return 0.
void failThreadStartsForTesting(int count);

}  // namespace rt
