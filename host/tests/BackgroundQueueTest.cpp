#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "BackgroundQueue.h"

TEST(BackgroundQueue, RunsJobsInOrderOffTheCallersThread) {
    std::vector<int> done;
    std::promise<std::thread::id> ranOn;
    {
        BackgroundQueue queue;
        for (int i = 0; i < 50; ++i) queue.post([&done, i] { done.push_back(i); });
        std::promise<void> last;
        queue.post([&] {
            ranOn.set_value(std::this_thread::get_id());
            last.set_value();
        });
        last.get_future().wait();
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(done, expected);
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
}

TEST(BackgroundQueue, StopLetsTheJobInHandFinishAndDropsTheRest) {
    BackgroundQueue queue;
    std::promise<void> started, release;
    bool firstFinished = false, laterRan = false;
    queue.post([&] {
        started.set_value();
        release.get_future().wait();
        firstFinished = true;
    });
    queue.post([&] { laterRan = true; });
    started.get_future().wait();
    std::thread stopper([&] { queue.stop(); });
    // Once a post is refused the stop has begun; only then may the first
    // job end, so the second can only run if the stop failed to drop it.
    while (queue.post([] {})) std::this_thread::yield();
    release.set_value();
    stopper.join();
    EXPECT_TRUE(firstFinished);
    EXPECT_FALSE(laterRan);
    EXPECT_FALSE(queue.post([&] { laterRan = true; }));
    queue.stop();
    EXPECT_FALSE(laterRan);
}
