/*
 * Starts detached threads, numbers them and keeps each one's state in a registry until it exits.
 * start() reserves the state and hands a request to trampoline(), which adopts that state, runs
 * the started hooks, the procedure and the ending hooks, then releases the slots and lowers the
 * running count. The pthread key's destructor removes the state last. One mutex guards the thread
 * map, the hooks and their counters; another guards the running count.
 */
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ThreadState.h"
#include "runtime/Journal.h"

namespace rt {
namespace detail {
namespace {

struct HookDefinition {
    std::function<void(ThreadNumber)> started;
    std::function<void(ThreadNumber)> ending;
    LaunchHook launched;
};

// Process-wide registry. Never destroyed: threads may still end after static
// destructors have run, and their exit path uses it.
struct Registry {
    std::mutex mutex;
    std::map<ThreadNumber, std::shared_ptr<ThreadState>> threads;
    ThreadNumber next = 1;
    std::map<HookId, HookDefinition> hooks;
    HookId nextHook = 1;

    std::mutex runningMutex;
    std::condition_variable runningChanged;
    // Counts threads made by start() alone, not those that current() adopts.
    int running = 0;

    std::atomic<int> failStarts{0};
    // Held by a starter until its journal line for the start is written, so
    // that the line comes before anything the new thread journals.
    std::mutex startMutex;
    pthread_key_t key{};
};

Registry& registry() {
    static Registry* r = [] {
        auto* created = new Registry;
        // Runs at the exit of each thread that has a state, including threads not started here.
        // The slots are released before the lock is taken, so that their destroy functions may
        // call back into the registry.
        pthread_key_create(&created->key, [](void* p) {
            auto* holder = static_cast<std::shared_ptr<ThreadState>*>(p);
            releaseSlots(**holder);
            {
                auto& reg = registry();
                std::lock_guard lock(reg.mutex);
                reg.threads.erase((*holder)->number);
            }
            delete holder;
        });
        return created;
    }();
    return *r;
}

std::shared_ptr<ThreadState> adopt(std::shared_ptr<ThreadState> state) {
    auto& reg = registry();
    // The key holds a heap copy of the pointer, which its destructor deletes. A second call on the
    // same thread would lose the first copy, so trampoline() adopts before anything calls
    // current().
    pthread_setspecific(reg.key, new std::shared_ptr<ThreadState>(state));
    return state;
}

std::shared_ptr<ThreadState> reserve() {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    // A number is used up even when the start then fails; it is not given out again.
    auto state = std::make_shared<ThreadState>(reg.next++);
    reg.threads[state->number] = state;
    return state;
}

struct StartRequest {
    std::shared_ptr<ThreadState> state;
    Procedure plain = nullptr;
    TextProcedure withText = nullptr;
    std::string argument;
};

std::vector<HookDefinition> hooksNow() {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    std::vector<HookDefinition> out;
    // Copies let the hooks run without the lock, so a hook may itself start threads or change the
    // hooks. A hook removed meanwhile can still run from such a copy.
    for (auto& [id, h] : reg.hooks) out.push_back(h);
    return out;
}

void* trampoline(void* p) {
    { std::lock_guard started(registry().startMutex); }
    std::unique_ptr<StartRequest> request(static_cast<StartRequest*>(p));
    adopt(request->state);
    const ThreadNumber self = request->state->number;
    request->state.reset();
    for (auto& h : hooksNow())
        if (h.started) h.started(self);
    if (request->plain)
        request->plain();
    else
        request->withText(request->argument.c_str());
    for (auto& h : hooksNow())
        if (h.ending) h.ending(self);
    // The thread's values go before it counts as ended: a host that waits
    // for the threads may unload their libraries right after.
    releaseSlots(current());
    auto& reg = registry();
    {
        // Changed under the lock so that a waiter cannot miss the change between testing the count
        // and going to sleep.
        std::lock_guard lock(reg.runningMutex);
        reg.running--;
    }
    reg.runningChanged.notify_all();
    return nullptr;
}

ThreadNumber start(std::unique_ptr<StartRequest> request, std::size_t stackSize,
                   std::string_view name) {
    auto& reg = registry();
    current();  // the starting thread gets its number before the new one
    int failing = reg.failStarts.load();
    // Claims one of the failures asked for. With a count of 1 and two starters, one exchanges 1
    // for 0 and keeps failing at 1; the other reloads 0 and starts normally.
    while (failing > 0 && !reg.failStarts.compare_exchange_weak(failing, failing - 1)) {
    }
    // Copied because the request has been released, and on failure deleted, by the time the
    // journal line is written.
    const std::string argument = request->argument;
    auto report = [&](ThreadNumber number) {
        journal("START", {{"entryPoint", name},
                          {"stack", static_cast<std::uint64_t>(stackSize)},
                          {"argument", argument},
                          {"started", number}});
        return number;
    };
    if (failing > 0) return report(0);

    request->state = reserve();
    const ThreadNumber number = request->state->number;
    const long page = sysconf(_SC_PAGESIZE);
    std::size_t stack = std::max(stackSize, kStackFloor);
    // Rounds up to whole pages: with 4096-byte pages, 70000 becomes 73728.
    stack = (stack + page - 1) / page * page;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    {
        std::lock_guard lock(reg.runningMutex);
        // Counted before the thread exists, so waitForThreads() cannot see zero while a start is
        // under way; a failed start takes it back.
        reg.running++;
    }
    pthread_t thread;
    // The new thread owns the request once pthread_create succeeds; until then it must be deleted
    // here.
    StartRequest* raw = request.release();
    std::unique_lock starting(reg.startMutex);  // until the journal line is out
    const int rc = pthread_create(&thread, &attr, trampoline, raw);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        {
            std::lock_guard lock(reg.mutex);
            reg.threads.erase(number);
        }
        delete raw;
        {
            std::lock_guard lock(reg.runningMutex);
            reg.running--;
        }
        return report(0);
    }
    report(number);
    // The new thread runs on meanwhile; a hook may start threads of its own.
    starting.unlock();
    // These hooks run on the starting thread, and the new thread may have ended already.
    for (auto& h : hooksNow())
        if (h.launched) h.launched(number, name);
    return number;
}

// The loading thread is the host's first thread: it becomes thread 1.
__attribute__((constructor)) void registerLoadingThread() {
    current();
}

}  // namespace

ThreadState& current() {
    auto& reg = registry();
    auto* holder = static_cast<std::shared_ptr<ThreadState>*>(pthread_getspecific(reg.key));
    if (holder) return **holder;
    // A thread that start() did not make gets its number here, on first use.
    return *adopt(reserve());
}

std::shared_ptr<ThreadState> find(ThreadNumber number) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.threads.find(number);
    // The shared pointer keeps the state usable even if the thread ends right after the lookup.
    return it == reg.threads.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ThreadState>> livingThreads() {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    std::vector<std::shared_ptr<ThreadState>> out;
    for (auto& [number, state] : reg.threads) out.push_back(state);
    return out;
}

}  // namespace detail

using detail::registry;

ThreadNumber currentThread() {
    return detail::current().number;
}

ThreadNumber startThread(Procedure procedure, std::size_t stackSize, std::string_view name) {
    if (!procedure) return 0;
    auto request = std::make_unique<detail::StartRequest>();
    request->plain = procedure;
    return detail::start(std::move(request), stackSize, name);
}

ThreadNumber startThread(TextProcedure procedure, std::size_t stackSize, std::string_view argument,
                         std::string_view name) {
    if (!procedure) return 0;
    auto request = std::make_unique<detail::StartRequest>();
    request->withText = procedure;
    // Cut at the first NUL, because the procedure receives a C string; without one, find() returns
    // npos and the whole text is kept.
    request->argument.assign(argument.substr(0, argument.find('\0')));
    return detail::start(std::move(request), stackSize, name);
}

int runningThreads() {
    auto& reg = registry();
    std::lock_guard lock(reg.runningMutex);
    return reg.running;
}

bool waitForThreads(std::chrono::milliseconds timeout) {
    auto& reg = registry();
    std::unique_lock lock(reg.runningMutex);
    // False means that the time ran out with threads still running.
    return reg.runningChanged.wait_for(lock, timeout, [&] { return reg.running == 0; });
}

HookId addThreadHooks(std::function<void(ThreadNumber)> started,
                      std::function<void(ThreadNumber)> ending, LaunchHook launched) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    const HookId id = reg.nextHook++;
    reg.hooks[id] = {std::move(started), std::move(ending), std::move(launched)};
    return id;
}

void removeThreadHooks(HookId hooks) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.hooks.erase(hooks);
}

void failThreadStartsForTesting(int count) {
    registry().failStarts.store(count);
}

}  // namespace rt
