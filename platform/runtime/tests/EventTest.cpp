/*
 * Tests posting and waiting through real windows, with other threads as the source of events. With
 * no backend set, nothing but posts can end a wait, and each wait has a deadline so that a lost
 * event fails the test. The tests cover order per sender, holding back events for a blocked
 * window, counting drops, and posts addressed to a thread. A window is opened and waited on by the
 * same thread, while posts come from any.
 */
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>
#include <vector>

#include "Await.h"
#include "runtime/Backend.h"
#include "runtime/Window.h"

namespace {

using rt::testing::awaitEvent;

rt::WindowLayout plainLayout() {
    rt::WindowLayout l;
    l.width = 100;
    l.height = 50;
    return l;
}

// No backend: windows wait for what other threads post, as a host's would.
class Events : public ::testing::Test {
  protected:
    void SetUp() override { rt::setBackend(nullptr); }
};

TEST_F(Events, PostsFromManyThreadsArriveCompleteAndInOrderPerSender) {
    constexpr int kSenders = 6, kEach = 500;
    rt::Window window(plainLayout());
    window.open();
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < kEach; ++i) {
                rt::Event e = rt::Event::user(rt::kFirstUserEvent);
                // The two fields travel with the event untouched, so the receiver can check each
                // sender's sequence on its own; the order between senders is left open.
                e.key = s;    // which sender
                e.value = i;  // its sequence
                window.post(e);
            }
        });
    }
    // A sender not yet seen starts at 0 here, which is also the first value it sends.
    std::map<int, int> next;
    for (int got = 0; got < kSenders * kEach; ++got) {
        const auto e = awaitEvent(window, "the next of the senders' events");
        // On a timeout the loop ends but the test goes on, so the senders are still joined and the
        // counts below show whose events are short.
        if (!e) break;
        ASSERT_EQ(e->kind, rt::EventKind::User);
        ASSERT_EQ(e->value, next[e->key]) << "sender " << e->key;
        next[e->key]++;
    }
    for (auto& t : senders) t.join();
    for (int s = 0; s < kSenders; ++s) EXPECT_EQ(next[s], kEach);
}

TEST_F(Events, EventsForABlockedWindowWaitUntilTheNestedOneCloses) {
    rt::Window outer(plainLayout());
    outer.open();
    EXPECT_EQ(rt::topWindow(), &outer);
    auto nested = std::make_unique<rt::Window>(plainLayout());
    nested->open(&outer);
    EXPECT_EQ(rt::topWindow(), nested.get());

    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) outer.post(rt::Event::user(99999 + i));
        nested->post(rt::Event::user(1));
    });
    // With the poster finished, all four events are queued before the wait begins, so the nested
    // window's event is chosen by its window and not by its arrival.
    poster.join();
    // The nested window sees only its own event, though it came last.
    const auto own = awaitEvent(*nested, "the nested window's event 1");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->number, 1);
    ASSERT_NE(outer.lastSnapshot(), nullptr);
    EXPECT_TRUE(outer.lastSnapshot()->blocked);
    // Destroying the nested window closes it, which makes the outer one the top window again and
    // releases its three held events.
    nested.reset();
    EXPECT_EQ(rt::topWindow(), &outer);
    for (int i = 0; i < 3; ++i) {
        const auto e = awaitEvent(outer, "the outer window's events, in order");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->number, 99999 + i);
    }
}

TEST_F(Events, EventsForAClosedWindowAreDroppedAndCounted) {
    // The counter runs for the whole process, so only the difference counts: events 5 and 6,
    // purged when the window goes, and 7, posted to an id no longer registered, make 3.
    const auto before = rt::droppedEvents();
    rt::WindowId gone;
    {
        rt::Window w(plainLayout());
        w.open();
        w.post(rt::Event::user(5));
        w.post(rt::Event::user(6));
        gone = w.id();
    }
    rt::post(gone, rt::Event::user(7));
    EXPECT_EQ(rt::droppedEvents() - before, 3u);

    rt::Window next(plainLayout());
    next.open();
    next.post(rt::Event::user(8));
    const auto e = awaitEvent(next, "event 8 of the new window");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, 8);  // nothing of the old window leaks in
}

TEST_F(Events, PostingToAThreadReachesItsFirstOpenWindow) {
    std::promise<rt::ThreadNumber> started;
    std::promise<int> received;
    std::thread owner([&] {
        rt::Window first(plainLayout());
        first.open();
        rt::Window second(plainLayout());
        second.open();
        // Announced while both windows are open, so the post may arrive before or after the second
        // one closes. Either way it must land in the first, the older of the two.
        started.set_value(rt::currentThread());
        second.close();
        const auto e = awaitEvent(first, "99999 posted to the thread");
        // 0 stands for a wait that timed out, so the main thread's get() returns and the
        // comparison fails instead of hanging.
        received.set_value(e ? e->number : 0);
    });
    const rt::ThreadNumber thread = started.get_future().get();
    EXPECT_TRUE(rt::postToThread(thread, rt::Event::user(99999)));
    owner.join();  // its wait ends within seconds, event or not
    EXPECT_EQ(received.get_future().get(), 99999);
    // The owner thread has ended and its windows are gone, so nothing can take the event.
    EXPECT_FALSE(rt::postToThread(thread, rt::Event::user(1)));
}

}  // namespace
