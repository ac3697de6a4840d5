/*
 * Checks which window calls are bound to the thread that owns the window. The fixture opens a
 * one-button window on the test's own thread, and onAnotherThread makes a call from a second
 * thread. Six operations must then end the process with a message naming the operation and both
 * threads, while posting an event, pressing a key and reading the last snapshot must work.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "Await.h"
#include "runtime/Window.h"

namespace {

rt::WindowLayout oneButton() {
    rt::WindowLayout l;
    rt::ControlLayout c;
    c.number = 1;
    c.kind = rt::ControlKind::Button;
    l.controls.push_back(c);
    return l;
}

void onAnotherThread(const std::function<void()>& call) {
    std::thread other(call);
    other.join();
}

class OwnerCheck : public ::testing::Test {
  protected:
    void SetUp() override { window.open(); }
    rt::Window window{oneButton()};
};

TEST_F(OwnerCheck, AnOwnerOnlyCallFromAnotherThreadStopsNamingBothThreads) {
    if (!rt::ownerChecksEnabled())
        GTEST_SKIP() << "owner checks are compiled into debug and sanitizer builds only";
    // The child that dies starts afresh, so no thread of this process is
    // half-copied into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* operation;
        std::function<void(rt::Window&)> call;
    };
    const Case cases[] = {
        {"Window::select", [](rt::Window& w) { w.select(1, 1); }},
        {"Window::setControlHidden", [](rt::Window& w) { w.setControlHidden(1, true); }},
        {"Window::controlText", [](rt::Window& w) { (void)w.controlText(1); }},
        {"Window::publish", [](rt::Window& w) { w.publish(); }},
        {"Window::waitEvent", [](rt::Window& w) { (void)w.waitEvent(); }},
        {"Window::close", [](rt::Window& w) { w.close(); }},
    };
    const std::string owner = std::to_string(window.thread());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // The call ends the process, so it runs in the death test's child process, and the message
        // on its standard error is matched against this pattern.
        EXPECT_DEATH(onAnotherThread([&] { c.call(window); }),
                     std::string(c.operation) + " called on thread [0-9]+, but window [0-9]+ " +
                         "belongs to thread " + owner);
    }
}

TEST_F(OwnerCheck, PostingAndReadingSnapshotsAreForAnyThread) {
    window.publish();
    rt::SnapshotPtr seen;
    // The helper joins its thread before returning, so `seen` can be read below without a lock,
    // and both posts have been made before the wait starts.
    onAnotherThread([&] {
        window.post(rt::Event::user(99999));
        window.pressKey(rt::keys::AltF12);
        seen = window.lastSnapshot();
    });
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->window, window.id());
    const auto e = rt::testing::awaitEvent(window, "99999 posted from the other thread");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, 99999);
}

}  // namespace
