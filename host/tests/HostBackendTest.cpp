/*
 * Runs windows on a thread of their own against a HostBackend laid over a headless one, and checks
 * what the host reports and answers for them. The fixture makes the host the runtime's backend for
 * the length of a test. The window's thread, the scripted steps and the first-wait callback all
 * write to one Log. The test's thread waits there for a known line before it posts an event or
 * closes everything, and joins the owner before comparing the whole log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostBackend.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/MessageBox.h"
#include "runtime/Window.h"
#include "testsupport/TimedWait.h"

namespace {

using namespace std::chrono_literals;

// Lines said by the window's thread, waited for by the test's thread; a
// wait fails after a few seconds, saying which line it awaited, instead of
// hanging.
class Log {
  public:
    void say(std::string line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // mutex still held.
        changed_.notify_all();
    }
    ::testing::AssertionResult waitFor(const std::string& line) {
        // The whole log is searched, so a line said before the wait began is found too.
        std::unique_lock lock(mutex_);
        return testsupport::waitFor(changed_, lock, 5s, "\"" + line + "\"", [&] {
            return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
        });
    }
    // Gives a copy taken under the lock, which the caller can compare while other threads go on
    // writing.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

rt::WindowLayout smallWindow() {
    rt::WindowLayout layout;
    layout.width = 100;
    layout.height = 40;
    return layout;
}

// Kinds the tests do not expect become "other", so a stray event shows up as a wrong line in the
// log.
const char* kindName(rt::EventKind kind) {
    switch (kind) {
        case rt::EventKind::CloseWindow:
            return "close";
        case rt::EventKind::User:
            return "user";
        default:
            return "other";
    }
}

class HostBackendTest : public ::testing::Test {
  protected:
    HostBackendTest()
        : host(inner, [this](rt::WindowId window, rt::ThreadNumber thread) {
              log.say("first wait " + std::to_string(window) + " on " + std::to_string(thread));
          }) {
        inner.keepWindowsOpen(true);
        rt::setBackend(&host);
    }
    // Runs before the members are destroyed, so the runtime lets go of the host while it still
    // exists.
    ~HostBackendTest() override { rt::setBackend(nullptr); }

    // A step of the scripted person that only says the window waits.
    void addWaitStep(const std::string& line) {
        inner.addStep([this, line](rt::HeadlessUser&) {
            log.say(line);
            return rt::IdleAction::Wait;
        });
    }

    // The order matters: host is built over inner and its callback writes to log, so host is
    // declared last and destroyed first.
    rt::HeadlessBackend inner;
    Log log;
    HostBackend host;
};

TEST_F(HostBackendTest, TellsEachWindowsFirstWaitOnceWithItsThread) {
    addWaitStep("waiting 1");
    addWaitStep("waiting 2");
    rt::WindowId id = 0;
    rt::ThreadNumber thread = 0;
    std::thread owner([&] {
        rt::Window window(smallWindow());
        window.open();
        id = window.id();
        thread = rt::currentThread();
        for (;;) {
            const rt::Event e = window.waitEvent();
            log.say(std::string("got ") + kindName(e.kind));
            if (e.kind == rt::EventKind::CloseWindow) break;
        }
        window.close();
    });
    // The owner sets id and thread before it waits, and the log's mutex carries both across with
    // this line, so they can be read here while the owner still runs.
    ASSERT_TRUE(log.waitFor("waiting 1"));
    ASSERT_EQ(host.openWindows().size(), 1u);
    EXPECT_EQ(host.openWindows()[0].id, id);
    EXPECT_EQ(host.openWindows()[0].thread, thread);
    rt::post(id, rt::Event::user(1024));
    ASSERT_TRUE(log.waitFor("waiting 2"));
    rt::post(id, rt::Event::close());
    owner.join();

    // The window waits twice, before the user event and before the close, yet the expected log
    // holds this line once, after the first step has run.
    const std::string first = "first wait " + std::to_string(id) + " on " + std::to_string(thread);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"waiting 1", first, "got user", "waiting 2", "got close"}));
    EXPECT_TRUE(host.openWindows().empty());
}

TEST_F(HostBackendTest, CloseAllClosesNestedWindowsAndLaterOnesAndShowsNoBoxes) {
    addWaitStep("nested waits");
    std::string nestedWait, outerWait;
    std::thread owner([&] {
        rt::Window outer(smallWindow());
        outer.open();
        outerWait = "first wait " + std::to_string(outer.id()) + " on " +
                    std::to_string(rt::currentThread());
        rt::Window nested(smallWindow());
        nested.open();
        nestedWait = "first wait " + std::to_string(nested.id()) + " on " +
                     std::to_string(rt::currentThread());
        // The nested window waits before the outer one has waited at all, so closeAll finds two
        // open windows of which just one has been reported.
        log.say(std::string("nested got ") + kindName(nested.waitEvent().kind));
        nested.close();
        log.say(std::string("outer got ") + kindName(outer.waitEvent().kind));
        outer.close();
        // Opened while the host is closing: asked to close at once.
        rt::Window later(smallWindow());
        later.open();
        log.say(std::string("later got ") + kindName(later.waitEvent().kind));
        later.close();
        const rt::Button answer = rt::messageBox(nullptr, "Seguir?", "TEZRA", rt::Icon::Question,
                                                 rt::kButtonYes | rt::kButtonCancel);
        log.say("box answered " + std::string(rt::buttonName(answer)));
    });
    ASSERT_TRUE(log.waitFor("nested waits"));
    EXPECT_EQ(host.openWindows().size(), 2u);
    inner.answer(rt::kButtonYes);  // a person would say yes, if asked
    host.closeAll();
    owner.join();

    // The outer window waits only if its close comes after the nested one
    // has gone, which is the scheduler's choice.
    std::vector<std::string> lines = log.lines();
    std::erase(lines, outerWait);
    // Closes arrive innermost first, as the owner asks for them. The box gives Cancel although a
    // Yes was prepared, and inner records no box, so the answer came from the host.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "nested waits", nestedWait, "nested got close", "outer got close",
                         "later got close",
                         "box answered " + std::string(rt::buttonName(rt::kButtonCancel))}));
    EXPECT_TRUE(inner.boxes().empty());
    EXPECT_TRUE(host.openWindows().empty());
    EXPECT_TRUE(host.closing());
}

// The counterpart of the closing case: the prepared Yes comes back and inner keeps the box with
// its text.
TEST_F(HostBackendTest, BoxesGoToTheInnerBackendUntilClosing) {
    inner.answer(rt::kButtonYes);
    EXPECT_EQ(rt::messageBox(nullptr, "Seguir?", "TEZRA", rt::Icon::Question,
                             rt::kButtonYes | rt::kButtonCancel),
              rt::kButtonYes);
    ASSERT_EQ(inner.boxes().size(), 1u);
    EXPECT_EQ(inner.boxes()[0].text, "Seguir?");
}

}  // namespace
