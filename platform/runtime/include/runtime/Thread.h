#pragma once

// Threads of the runtime. Every thread that touches the runtime gets a number
// the first time it does; thread 1 is the thread that loaded the runtime, the
// host's first thread. Every call here is thread-safe. Thread slots and
// notifications have headers of their own, included here for the callers
// that use all three.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

#include "runtime/Notifications.h"
#include "runtime/ThreadSlots.h"

namespace rt {

// The calling thread's number, giving it one if it has none yet.
ThreadNumber currentThread();

using Procedure = void (*)();
using TextProcedure = void (*)(const char* argument);

// Linux threads do not grow their stacks, so a request below this floor is
// raised to it. The request itself is what the journal records.
inline constexpr std::size_t kStackFloor = std::size_t{512} * 1024;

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

// Hooks run on a thread started by the runtime, right after it starts and
// right before it ends; `launched` runs on the starting thread once a start
// has succeeded, with the new thread's number and the name it was started
// under (the journal's entry point), so that a host learns who started what.
using HookId = int;
using LaunchHook = std::function<void(ThreadNumber started, std::string_view name)>;
HookId addThreadHooks(std::function<void(ThreadNumber)> started,
                      std::function<void(ThreadNumber)> ending, LaunchHook launched = nullptr);
void removeThreadHooks(HookId hooks);

// The next `count` starts fail and return 0.
void failThreadStartsForTesting(int count);

}  // namespace rt
