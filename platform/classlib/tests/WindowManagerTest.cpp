/*
 * Runs the window manager on a headless backend, where scripted user steps stand in for a person.
 * A recorder derived from the manager notes each operation it overrides and then calls the base,
 * so tests can compare the order of calls with the events of the script. The fixture supplies one
 * window with an entry and a button, and installs the backend for the length of each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/ToolbarClass.h"
#include "classlib/TranslatorClass.h"
#include "classlib/WindowManager.h"
#include "runtime/HeadlessBackend.h"

namespace {

// Numbers start at 1 because control 0 means an event of the window itself.
enum { kEntry = 1, kButton = 2 };

rt::WindowLayout layout() {
    rt::WindowLayout l;
    l.title = "Ventana";
    for (auto [n, kind] :
         {std::pair{kEntry, rt::ControlKind::Entry}, std::pair{kButton, rt::ControlKind::Button}}) {
        rt::ControlLayout c;
        c.number = n;
        c.kind = kind;
        c.text = n == kButton ? "&Cerrar" : "";
        l.controls.push_back(c);
    }
    return l;
}

// Records the operations the base class calls, in order.
class Recorder : public WindowManager {
  public:
    explicit Recorder(rt::Window& w) : window(w) {}
    std::uint8_t Init() override {
        calls.push_back("Init");
        // The base runs first because it clears the response and the flag that Kill sets.
        const auto r = WindowManager::Init();
        // Opening registers the window with the manager; without it Ask would have nothing to wait
        // on. A refused run leaves the window unopened.
        if (r == level::kGoOn && !refuse) Open(window, nullptr);
        return refuse ? level::kRefused : r;
    }
    std::uint8_t Kill() override {
        calls.push_back("Kill");
        return WindowManager::Kill();
    }
    std::uint8_t TakeAccepted() override {
        calls.push_back("TakeAccepted " + std::to_string(Field()));
        // Setting the response closes the window, which ends the event loop after this event.
        if (Field() == kButton) SetResponse(response::kCompleted);
        return WindowManager::TakeAccepted();
    }
    std::uint8_t TakeNewSelection() override {
        calls.push_back("TakeNewSelection " + std::to_string(Field()));
        return WindowManager::TakeNewSelection();
    }
    std::uint8_t TakeWindowEvent() override {
        const auto& e = CurrentEvent();
        calls.push_back("TakeWindowEvent " + std::to_string(static_cast<int>(e.kind)) + " " +
                        std::to_string(e.number));
        return WindowManager::TakeWindowEvent();
    }

    // Held by reference, so the window must outlive the recorder; the fixture's does.
    rt::Window& window;
    bool refuse = false;
    std::vector<std::string> calls;
};

class WindowManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The backend has to be in place before a test opens the window.
        rt::setBackend(&backend);
        // The buffer holds six characters padded with spaces and has no terminating null, so it
        // must be read with its length.
        std::memset(text, ' ', sizeof text);
        window.bindText(kEntry, text, sizeof text);
    }
    // The global pointer is cleared before the backend member is destroyed.
    void TearDown() override { rt::setBackend(nullptr); }

    rt::HeadlessBackend backend;
    char text[6];
    rt::Window window{layout()};
};

TEST_F(WindowManagerTest, RunHandsEachEventToItsOperationUntilTheWindowCloses) {
    Recorder m(window);
    backend.then([](rt::HeadlessUser& u) {
        // A posted user event carries no control, so it arrives at TakeWindowEvent with its
        // number.
        u.window().post(rt::Event::user(99999));
        u.choose(kEntry, 0);
        u.press(kButton);
    });
    EXPECT_EQ(m.Run(), response::kCompleted);
    // The button's response closes the window, so no close event is recorded between TakeAccepted
    // and Kill.
    EXPECT_EQ(m.calls, (std::vector<std::string>{"Init", "TakeWindowEvent 4 99999",
                                                 "TakeNewSelection 1", "TakeAccepted 2", "Kill"}));
    EXPECT_FALSE(window.isOpen());
}

TEST_F(WindowManagerTest, ClosingTheWindowCancels) {
    Recorder m(window);
    EXPECT_EQ(m.Run(), response::kCancelled);  // the script is empty: the window closes
    EXPECT_EQ(m.calls.back(), "Kill");
    // The close event comes straight after Init and has kind 3 and number 0.
    EXPECT_EQ(m.calls[1], "TakeWindowEvent 3 0");
}

TEST_F(WindowManagerTest, ARefusedInitRunsNoLoopButStillKills) {
    Recorder m(window);
    m.refuse = true;
    // No response was set, so Run turns the empty one into cancelled.
    EXPECT_EQ(m.Run(), response::kCancelled);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"Init", "Kill"}));
    EXPECT_EQ(backend.opened(), 0);
}

TEST_F(WindowManagerTest, KillTwiceAnswersTheNotifyLevel) {
    WindowManager m;
    // Without a window Kill still marks the manager as dead, which the second call detects.
    EXPECT_EQ(m.Kill(), level::kGoOn);
    EXPECT_EQ(m.Kill(), level::kNotify);
}

TEST_F(WindowManagerTest, UpdateCommitsTypedTextAndResetRedisplays) {
    Recorder m(window);
    backend.then([&](rt::HeadlessUser& u) { u.type(kEntry, "abc"); });
    // The second step runs inside the event loop, after the typing, and needs Update to bring the
    // text into the bound buffer.
    backend.then([&](rt::HeadlessUser& u) {
        m.Update();
        // Three typed characters are padded with spaces to the buffer's six.
        EXPECT_EQ(std::string(text, 6), "abc   ");
        u.close();
    });
    m.Run();
    EXPECT_EQ(m.UpdatesForTesting(), 1);
}

TEST_F(WindowManagerTest, RunWithNumberAndRequestReachesTheBase) {
    WindowManager m;
    // The base only records both arguments and answers cancelled; no window is involved.
    EXPECT_EQ(m.Run(3, request::kChange), response::kCancelled);
    EXPECT_EQ(m.LastRunNumberForTesting(), 3);
    EXPECT_EQ(m.LastRunRequestForTesting(), request::kChange);
}

TEST_F(WindowManagerTest, AddedItemsAreKnownAndTheTranslatorAppliesAtOpen) {
    ToolbarClass toolbar;
    TranslatorClass translator;
    translator.AddTranslation("&Cerrar", "&Close");
    WindowManager m;
    m.AddItem(toolbar);
    // The translator is added before Open, which is when the texts are replaced.
    m.AddItem(translator);
    EXPECT_EQ(toolbar.Manager(), &m);
    EXPECT_EQ(m.Translator(), &translator);
    m.Open(window, nullptr);
    EXPECT_EQ(window.controlText(kButton), "&Close");
    // The title has no entry, so it stays as it was.
    EXPECT_EQ(window.title(), "Ventana");
}

}  // namespace
