// KVOR really unloads on dlclose, and its unload hook frees what it holds.
// This program does not link KVOR; it loads it by path.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "classlib/FileManager.h"
#include "testsupport/TimedWait.h"

namespace {

using Access = FileManager* (*)();

struct Loaded {
    void* handle = nullptr;
    Access accessAcc = nullptr;
};

Loaded load() {
    Loaded l;
    l.handle = dlopen(KVOR_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (l.handle) l.accessAcc = reinterpret_cast<Access>(dlsym(l.handle, "ACCESS_ACC"));
    return l;
}

bool stillLoaded() {
    void* again = dlopen(KVOR_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (again) dlclose(again);
    return again != nullptr;
}

// More cycles than the runtime has thread slots: a slot the unload hook did
// not free would run them out, and the file manager would come back null.
TEST(KvorUnloadTest, DlcloseUnloadsAndFreesTheThreadSlot) {
    for (int cycle = 0; cycle < 100; ++cycle) {
        SCOPED_TRACE(cycle);
        Loaded l = load();
        ASSERT_NE(l.handle, nullptr) << dlerror();
        ASSERT_NE(l.accessAcc, nullptr);
        FileManager* mine = l.accessAcc();
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->Label(), "ACC");
        std::thread([&] { EXPECT_NE(l.accessAcc(), mine); }).join();
        ASSERT_EQ(dlclose(l.handle), 0);
        ASSERT_FALSE(stillLoaded());
    }
}

// A thread that still holds KVOR's per-thread copy when the library goes:
// the unload frees that copy, and the thread then ends cleanly.
TEST(KvorUnloadTest, UnloadWhileAnotherThreadHoldsItsCopy) {
    Loaded l = load();
    ASSERT_NE(l.handle, nullptr) << dlerror();
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, unloaded = false;
    std::thread holder([&] {
        ASSERT_NE(l.accessAcc(), nullptr);
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        EXPECT_TRUE(testsupport::waitFor(changed, lock, std::chrono::seconds(10),
                                         "the library to be unloaded", [&] { return unloaded; }));
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(testsupport::waitFor(changed, lock, std::chrono::seconds(10),
                                         "the holder to take its copy", [&] { return holding; }));
    }
    EXPECT_EQ(dlclose(l.handle), 0);
    EXPECT_FALSE(stillLoaded());
    {
        std::lock_guard lock(mutex);
        unloaded = true;
    }
    changed.notify_all();
    holder.join();
}

}  // namespace
