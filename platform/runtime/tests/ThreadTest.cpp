/*
 * Tests thread numbers, started procedures, per-thread slots, start and end hooks, and
 * notifications between threads. Started procedures are plain functions without captures, so they
 * leave their results in globals that the test reads after waitForThreads. That wait is what makes
 * the checks meaningful: it has to succeed before a test looks at what a started thread did. The
 * slot and hook tests count calls, which shows when a value is made or destroyed and which
 * launches are reported.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Thread.h"

namespace {

using namespace std::chrono_literals;

// Started procedures are plain functions: they report through these.
std::mutex seenMutex;
std::string seenArgument;
rt::ThreadNumber seenNumber = 0;
std::size_t seenStack = 0;

// Asks the running thread for its real stack size, which may differ from the size passed to
// startThread. The lock is taken last, just for storing the results.
void recordStack() {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    std::lock_guard lock(seenMutex);
    seenStack = size;
    seenNumber = rt::currentThread();
}

void recordArgument(const char* argument) {
    std::lock_guard lock(seenMutex);
    seenArgument = argument;
    seenNumber = rt::currentThread();
}

TEST(Threads, TheLoadingThreadIsThreadOne) {
    EXPECT_EQ(rt::currentThread(), 1);
}

TEST(Threads, StartedThreadsGetTheirNumberAndASafeStack) {
    const rt::ThreadNumber n = rt::startThread(recordStack, 25000, "TEST");
    ASSERT_GT(n, 1);
    ASSERT_TRUE(rt::waitForThreads(5s));
    std::lock_guard lock(seenMutex);
    EXPECT_EQ(seenNumber, n);
    EXPECT_GE(seenStack, rt::kStackFloor);  // 25000 bytes would not hold a window
}

TEST(Threads, ATextArgumentIsCopiedAndCutAtItsNul) {
    // 18 counts 13 characters, the NUL and the 4 of the tail, so the string really holds a NUL in
    // its middle.
    std::string argument("Tezra:TreeApp\0tail", 18);
    const rt::ThreadNumber n = rt::startThread(recordArgument, 25000, argument);
    // Overwritten while the thread may still be running: the procedure must see the text as it was
    // at the call.
    argument.assign("changed afterwards");
    ASSERT_NE(n, 0);
    ASSERT_TRUE(rt::waitForThreads(5s));
    std::lock_guard lock(seenMutex);
    EXPECT_EQ(seenArgument, "Tezra:TreeApp");
    EXPECT_EQ(seenNumber, n);
}

TEST(Threads, AStartThatFailsAnswersZero) {
    // Arms one failure, so the first start below answers 0 and the second goes through.
    rt::failThreadStartsForTesting(1);
    EXPECT_EQ(rt::startThread(recordStack, 25000), 0);
    EXPECT_NE(rt::startThread(recordStack, 25000), 0);
    EXPECT_TRUE(rt::waitForThreads(5s));
}

TEST(Threads, EveryThreadGetsADistinctNumber) {
    std::vector<rt::ThreadNumber> numbers(8);
    std::vector<std::thread> threads;
    // These are plain std::threads, not started by the runtime, and still get numbers. Each writes
    // its own element, so no lock is needed, and the vector must not grow meanwhile.
    for (auto& n : numbers) threads.emplace_back([&n] { n = rt::currentThread(); });
    for (auto& t : threads) t.join();
    // Sorting puts equal numbers side by side for adjacent_find, and the smallest in front; it
    // must exceed 1, the loading thread's number.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_GT(numbers.front(), 1);
}

TEST(ThreadSlots, EachThreadHasItsOwnValueDestroyedWhenItEnds) {
    std::atomic<int> created{0}, destroyed{0};
    const rt::SlotId slot = rt::allocateThreadSlot(
        [&] {
            created++;
            return static_cast<void*>(new int(0));
        },
        [&](void* p) {
            destroyed++;
            delete static_cast<int*>(p);
        });
    ASSERT_GE(slot, 0);
    EXPECT_EQ(created, 1);  // the allocating thread gets its value at once
    *static_cast<int*>(rt::threadSlotValue(slot)) = 7;

    std::thread other([&] {
        auto* mine = static_cast<int*>(rt::threadSlotValue(slot));
        // The 7 stored by the allocating thread is not seen here: this thread gets a fresh value
        // of 0, and a second lookup returns the same pointer.
        EXPECT_EQ(*mine, 0);
        *mine = 9;
        EXPECT_EQ(rt::threadSlotValue(slot), mine);
    });
    other.join();
    EXPECT_EQ(created, 2);
    // The other thread's value went when that thread ended, before join returned; the allocating
    // thread's 7 is untouched.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(*static_cast<int*>(rt::threadSlotValue(slot)), 7);

    // Freeing the slot destroys the value this thread still holds, the second of two, and later
    // lookups answer null.
    rt::freeThreadSlot(slot);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(rt::threadSlotValue(slot), nullptr);
}

std::atomic<int> slotDestroyed{0};
rt::SlotId touchedSlot = -1;
void touchSlot() {
    rt::threadSlotValue(touchedSlot);
}

TEST(ThreadSlots, AStartedThreadsValuesAreGoneBeforeItCountsAsEnded) {
    touchedSlot = rt::allocateThreadSlot([] { return static_cast<void*>(new int(0)); },
                                         [](void* p) {
                                             slotDestroyed++;
                                             delete static_cast<int*>(p);
                                         });
    ASSERT_NE(rt::startThread(touchSlot, 0), 0);
    ASSERT_TRUE(rt::waitForThreads(5s));
    // A host may unload the slot's library as soon as the wait returns.
    EXPECT_EQ(slotDestroyed, 1);
    rt::freeThreadSlot(touchedSlot);
    // One value belonged to the started thread and one to this thread, which got its own on
    // allocation.
    EXPECT_EQ(slotDestroyed, 2);
}

std::atomic<int> hookStarted{0}, hookEnding{0}, hookThread{0};
void idleProcedure() {}

TEST(ThreadHooks, RunOnTheStartedThreadAroundItsProcedure) {
    const rt::HookId hooks = rt::addThreadHooks(
        [](rt::ThreadNumber n) {
            hookStarted++;
            // Stores -1 if the hook runs on a thread other than the one it is told about, so the
            // comparison with n below would fail.
            hookThread = n == rt::currentThread() ? n : -1;
        },
        [](rt::ThreadNumber) { hookEnding++; });
    const rt::ThreadNumber n = rt::startThread(idleProcedure, 0);
    ASSERT_TRUE(rt::waitForThreads(5s));
    rt::removeThreadHooks(hooks);
    EXPECT_EQ(hookStarted, 1);
    EXPECT_EQ(hookEnding, 1);
    EXPECT_EQ(hookThread, n);
    // Started after the hooks are removed, so the count must stay at 1.
    rt::startThread(idleProcedure, 0);
    ASSERT_TRUE(rt::waitForThreads(5s));
    EXPECT_EQ(hookStarted, 1);
}

TEST(ThreadHooks, ALaunchIsToldOnTheStartingThreadWithItsName) {
    struct Launch {
        rt::ThreadNumber started, on;
        std::string name;
    };
    std::vector<Launch> launches;  // written on this thread alone, or the test fails below
    const rt::HookId hooks =
        rt::addThreadHooks(nullptr, nullptr, [&](rt::ThreadNumber started, std::string_view name) {
            launches.push_back({started, rt::currentThread(), std::string(name)});
        });
    const rt::ThreadNumber n = rt::startThread(idleProcedure, 0, "TPOL_CONFIG");
    rt::failThreadStartsForTesting(1);
    EXPECT_EQ(rt::startThread(idleProcedure, 0, "REFUSED"), 0);
    ASSERT_TRUE(rt::waitForThreads(5s));
    rt::removeThreadHooks(hooks);
    ASSERT_EQ(launches.size(), 1u) << "a failed start is no launch";
    EXPECT_EQ(launches[0].started, n);
    EXPECT_EQ(launches[0].on, rt::currentThread());
    EXPECT_EQ(launches[0].name, "TPOL_CONFIG");
}

TEST(Notifications, ArriveInOrderWithTheSender) {
    // Hands over the receiver's number before anything is sent, as notify needs it for the
    // address.
    std::promise<rt::ThreadNumber> receiver;
    std::vector<rt::Notification> got;
    std::thread t([&] {
        receiver.set_value(rt::currentThread());
        // Each wait ends within seconds, so a lost notification fails below.
        while (got.size() < 3) {
            auto n = rt::waitNotification(5s);
            if (!n) break;
            got.push_back(*n);
        }
    });
    const rt::ThreadNumber to = receiver.get_future().get();
    EXPECT_TRUE(rt::notify(to, 1, 0));
    EXPECT_TRUE(rt::notify(to, 2, 42));
    EXPECT_TRUE(rt::notify(to, 2, 43));
    t.join();
    ASSERT_EQ(got.size(), 3u) << "awaited three notifications";
    EXPECT_EQ(got[0].code, 1u);
    EXPECT_EQ(got[1].parameter, 42);
    EXPECT_EQ(got[2].parameter, 43);
    EXPECT_EQ(got[0].from, rt::currentThread());
    // No thread has this number, so notify reports false. The sender's own queue must be empty
    // too, since the three went to the receiver.
    EXPECT_FALSE(rt::notify(999999, 1, 0));
    EXPECT_FALSE(rt::takeNotification().has_value());
}

}  // namespace
