/*
 * Exercises the event queue directly, without windows or a backend. Each test starts with two
 * windows added in a fixed order, outer then nested, because that order decides which one is
 * blocked and which one receives posts to the thread. Events carry a number, and draining a window
 * yields those numbers in order, which shows both what was kept and what was purged.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "EventQueue.h"

namespace {

using namespace std::chrono_literals;
using Queue = rt::detail::EventQueue;

constexpr rt::WindowId kOuter = 1, kNested = 2, kClosed = 3;

// The numbers of a window's queued events, in the order they leave.
std::vector<int> drain(Queue& queue, rt::WindowId window) {
    std::vector<int> numbers;
    while (auto e = queue.take(window)) numbers.push_back(e->number);
    return numbers;
}

class EventQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        queue.addWindow(kOuter);
        queue.addWindow(kNested);
    }
    Queue queue;
};

TEST_F(EventQueueTest, TakingForOneWindowLeavesTheOthersInOrder) {
    // Numbers below 20 go to the outer window and the others to the nested one, so the two
    // windows' events alternate in the queue.
    for (int n : {10, 20, 11, 21, 12})
        ASSERT_TRUE(queue.post(n < 20 ? kOuter : kNested, rt::Event::user(n)));
    EXPECT_EQ(drain(queue, kNested), (std::vector<int>{20, 21}));
    EXPECT_FALSE(queue.hasEventFor(kNested));
    EXPECT_EQ(drain(queue, kOuter), (std::vector<int>{10, 11, 12}));
}

TEST_F(EventQueueTest, AClosedWindowsEventsArePurgedAndLaterPostsRefused) {
    queue.post(kOuter, rt::Event::user(1));
    queue.post(kNested, rt::Event::user(2));
    queue.post(kOuter, rt::Event::user(3));
    // The return value counts what was purged: events 1 and 3, not the nested window's 2.
    EXPECT_EQ(queue.removeWindow(kOuter), 2u);
    EXPECT_FALSE(queue.post(kOuter, rt::Event::user(4)));
    EXPECT_FALSE(queue.post(kClosed, rt::Event::user(5)));  // never opened here
    EXPECT_EQ(drain(queue, kOuter), std::vector<int>{});
    EXPECT_EQ(drain(queue, kNested), std::vector<int>{2});
}

TEST_F(EventQueueTest, APostToTheThreadGoesToItsOldestOpenWindow) {
    // This goes to the outer window, added first. Once that is removed, 1024 goes to the nested
    // one, and with no window left the post is refused.
    ASSERT_TRUE(queue.postToFirst(rt::Event::user(99999)));
    queue.removeWindow(kOuter);
    ASSERT_TRUE(queue.postToFirst(rt::Event::user(1024)));
    queue.removeWindow(kNested);
    EXPECT_FALSE(queue.postToFirst(rt::Event::user(1)));
    EXPECT_EQ(drain(queue, kOuter), std::vector<int>{});  // purged with its window
    EXPECT_EQ(drain(queue, kNested), std::vector<int>{});
}

TEST_F(EventQueueTest, OnlyTheNewestWindowIsNotBlocked) {
    EXPECT_TRUE(queue.blocked(kOuter));
    EXPECT_FALSE(queue.blocked(kNested));
    EXPECT_FALSE(queue.blocked(kClosed));
    queue.removeWindow(kNested);
    EXPECT_FALSE(queue.blocked(kOuter));
}

TEST_F(EventQueueTest, AWaitEndsAtItsDeadlineWhenOnlyOtherWindowsHaveEvents) {
    queue.post(kNested, rt::Event::user(1));
    const auto start = std::chrono::steady_clock::now();
    // The nested window's event is already queued, so a wait that looked at the whole queue would
    // return true at once.
    EXPECT_FALSE(queue.waitFor(kOuter, start + 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_TRUE(queue.waitFor(kNested, start + 50ms));
}

TEST_F(EventQueueTest, AWaitWakesForAPostFromAnotherThread) {
    std::thread poster([&] {
        std::this_thread::sleep_for(20ms);  // let the wait begin first
        queue.post(kOuter, rt::Event::user(7));
    });
    const bool woken = queue.waitFor(kOuter, std::chrono::steady_clock::now() + 5s);
    // Joined before the assertion, which returns on failure: destroying a thread that is still
    // joinable would end the whole test program.
    poster.join();
    ASSERT_TRUE(woken) << "awaited event 7 from the poster";
    EXPECT_EQ(drain(queue, kOuter), std::vector<int>{7});
}

}  // namespace
