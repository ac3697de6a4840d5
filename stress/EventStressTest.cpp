// Eight senders post numbered events (99999, and 1024 with and without a
// window request) and notifications to the tree menu while a scripted user
// works it, procedures start and end, and two nested procedures on the
// menu's thread, the security definition (Alt+F12) and the help generator,
// block it. Every event posted to the open window must reach its window
// manager exactly once and in order per sender, those that arrived while it
// was blocked included; every notification reaches thread 1 the same way.
// Events for the window once it has closed are dropped and counted, and
// reach no other window of its thread.
//
// The menu is the real TreeMenuWindow over the recording fakes, with one
// override that notes each window event before handing it on. The number of
// events is TEZRA_STRESS_EVENTS.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ProcedureData.h"
#include "StressCounts.h"
#include "TreeMenuWindow.h"
#include "TreeWindow.h"
#include "kvor.h"
#include "module/ModuleState.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/Thread.h"
#include "testing/Fakes.h"
#include "tezra_protocol.h"

namespace {

constexpr int kSenders = 8;
constexpr int kShowWindow = tezra::kShowMenuEvent;
constexpr int kBringBack = tezra::kBringBackMenuEvent;
// Each sender's last event, after all its numbered ones; it carries how many
// it posted.
constexpr int kSenderDone = 2000;
constexpr std::uint32_t kSenderNote = 7;
constexpr long kNoteEvery = 16;
// Posted behind the window's close, and to the closed window afterwards.
constexpr int kBehindClose = 1000;
constexpr int kAfterClosePerSender = 1000;
constexpr auto kPatience = std::chrono::seconds(300);

// The senders post in four phases: freely; while the security definition
// blocks the menu; freely again, while the user starts procedures; and
// while the help generator blocks it.
constexpr int kPhases = 4;
constexpr int kBlockedBySecurity = 1;
constexpr int kBlockedByHelp = 3;

class Phases {
  public:
    void open(int phase) {
        {
            std::lock_guard lock(mutex_);
            open_ = std::max(open_, phase);
        }
        changed_.notify_all();
    }
    bool waitOpen(int phase) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return open_ >= phase; });
    }
    void finished(int phase) {
        {
            std::lock_guard lock(mutex_);
            ++finished_[phase];
        }
        changed_.notify_all();
    }
    bool waitFinished(int phase) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return finished_[phase] == kSenders; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int open_ = -1;
    int finished_[kPhases] = {};
};

// What the menu's window manager received from the senders. Written on the
// menu's thread only, read once it has ended.
struct Deliveries {
    std::vector<int> sequence[kSenders];
    rt::ThreadNumber from[kSenders] = {};
    bool mixedSenders = false;
    int done = 0;
    long announced[kSenders] = {};  // what each said it posted
};

// The real tree menu's manager, noting each window event before the menu
// handles it.
class RecordingMenuWindow : public TreeMenuWindow {
  public:
    RecordingMenuWindow(ProcedureData& data, Deliveries& deliveries)
        : TreeMenuWindow(data), deliveries_(deliveries) {}

    std::uint8_t TakeWindowEvent() override {
        const rt::Event& e = CurrentEvent();
        if (e.kind == rt::EventKind::User && e.row >= 1 && e.row <= kSenders) {
            const int s = e.row - 1;
            if (deliveries_.from[s] == 0) deliveries_.from[s] = e.sender;
            deliveries_.mixedSenders |= deliveries_.from[s] != e.sender;
            if (e.number == kSenderDone) {
                deliveries_.done++;
                deliveries_.announced[s] = e.value;
            } else {
                deliveries_.sequence[s].push_back(e.value);
            }
        }
        return TreeMenuWindow::TakeWindowEvent();
    }

  private:
    Deliveries& deliveries_;
};

// The headless backend without its record of snapshots: the menu publishes
// one each time it is about to wait, far too often here to keep them all.
class LeanBackend : public rt::HeadlessBackend {
  public:
    void snapshotPublished(const rt::SnapshotPtr&) override {}
};

rt::WindowLayout plainLayout(const char* title) {
    rt::WindowLayout layout;
    layout.title = title;
    layout.width = 100;
    layout.height = 40;
    return layout;
}

struct Sender {
    rt::ThreadNumber thread = 0;
    long posted = 0;
    bool timedOut = false;
};

void send(int index, long count, rt::WindowId menu, Phases& phases, Sender& me) {
    me.thread = rt::currentThread();
    for (int phase = 0; phase < kPhases && !me.timedOut; ++phase) {
        if (!phases.waitOpen(phase)) {
            me.timedOut = true;
            break;
        }
        const long end = count * (phase + 1) / kPhases;
        for (long seq = count * phase / kPhases; seq < end; ++seq) {
            rt::Event e = rt::Event::user(seq % 3 == 0 ? kShowWindow : kBringBack);
            // The menu reads the request when it handles the event; with
            // eight senders writing, it sees either value.
            if (e.number == kBringBack) KVOR_SetQvariaWindowRequest(seq % 2 ? 7 : 0);
            e.row = index + 1;
            e.value = static_cast<int>(seq);
            rt::post(menu, e);
            if (seq % kNoteEvery == 0) rt::notify(1, kSenderNote, seq);
            me.posted = seq + 1;
        }
        phases.finished(phase);
    }
    rt::Event done = rt::Event::user(kSenderDone);
    done.row = index + 1;
    done.value = static_cast<int>(me.posted);
    rt::post(menu, done);
}

// A nested procedure on the menu's thread: its window blocks the menu's while
// the senders post one whole phase, then it closes.
struct Block {
    bool ran = false;
    bool menuShownBlocked = false;
    bool sendersFinished = false;
    bool nestedGotOnlyItsClose = false;
};

void blockMenu(rt::Window& menu, Phases& phases, int phase, Block& block) {
    block.ran = true;
    rt::Window nested(plainLayout("Anidado"));
    nested.open();
    const auto seen = menu.lastSnapshot();
    block.menuShownBlocked = seen && seen->blocked;
    phases.open(phase);
    block.sendersFinished = phases.waitFinished(phase);
    // Its own close sits behind every event the menu got meanwhile.
    nested.post(rt::Event::close());
    const rt::Event e = nested.waitEvent();
    block.nestedGotOnlyItsClose =
        e.kind == rt::EventKind::CloseWindow && e.sender == rt::currentThread();
    nested.close();
    phases.open(phase + 1);
}

class EventStress : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(rt::currentThread(), 1) << "the test's thread must be thread 1";
        module::load();
        fakes::reset();
        rt::setBackend(&backend);
        for (auto [global, text] : {std::pair{KOB_APLICACION, "APP"}, std::pair{KOB_USUARIO, "u"},
                                    std::pair{KOB_GRUPO, "G1"}, std::pair{KOB_OCULTAARBOL, "1"}})
            KVOR_SetText(global, text, std::strlen(text));
        while (rt::takeNotification()) {
        }
    }
    void TearDown() override {
        rt::setBackend(nullptr);
        module::unload();
    }

    LeanBackend backend;
};

TEST_F(EventStress, EveryEventReachesTheOpenMenuOnceAndInOrderEvenWhileBlocked) {
    const long perSender = std::max<long>(stress::eventCount() / kSenders, kPhases);
    const std::uint64_t droppedAtStart = rt::droppedEvents();

    Phases phases;
    Deliveries deliveries;
    Block securityBlock, helpBlock;
    std::uint64_t droppedBeforeClose = 0;
    int activations = 0;
    rt::ThreadNumber menuThread = 0;
    std::promise<rt::WindowId> menuOpened, menuClosed;
    std::promise<void> lateSendersDone;
    int otherWindowEvents = 0;
    bool otherGotOnlyItsClose = false;

    // The scripted user, acting whenever the menu has nothing queued.
    auto unhide = [](rt::HeadlessUser& u) { u.window().setHidden(false); };
    backend.then([&](rt::HeadlessUser&) { phases.open(0); });
    backend.then([&](rt::HeadlessUser& u) { u.press(BUTTON7); });
    backend.then([&](rt::HeadlessUser& u) {
        unhide(u);
        u.choose(LIST1, 4);
        u.confirm(LOC_FIND, "Registro");
    });
    backend.then([&](rt::HeadlessUser& u) {
        unhide(u);
        u.confirm(LOC_FIND, "nada de nada");  // not found: answered No
        u.pressKey(rt::keys::AltF11);
    });
    backend.then([&](rt::HeadlessUser& u) {
        unhide(u);
        u.pressKey(rt::keys::AltF12);  // answered Yes: the definition blocks
    });
    for (int row : {8, 13}) {  // procedures on threads of their own
        backend.then([&, row](rt::HeadlessUser& u) {
            unhide(u);
            u.acceptRow(LIST1, row);
        });
    }
    backend.then([&](rt::HeadlessUser& u) {
        unhide(u);
        u.press(BUTTON4);
    });
    backend.then([&](rt::HeadlessUser& u) {
        unhide(u);
        u.press(BUTTON3);
    });
    backend.then([&](rt::HeadlessUser& u) {
        unhide(u);
        u.acceptRow(LIST1, 15);  // the help generator blocks
    });
    backend.then([&](rt::HeadlessUser& u) {
        unhide(u);
        u.press(BUTTON8);
    });
    // Last: once every sender is done, close, with more events queued behind
    // the close.
    struct CloseWhenDone {
        LeanBackend* backend;
        Deliveries* deliveries;
        std::uint64_t* droppedBeforeClose;
        std::uint64_t droppedAtStart;
        int* activations;
        rt::IdleAction operator()(rt::HeadlessUser& u) const {
            if (deliveries->done < kSenders) {
                backend->addStep(*this);
                return rt::IdleAction::Wait;
            }
            *droppedBeforeClose = rt::droppedEvents() - droppedAtStart;
            *activations = u.window().activations();
            u.close();
            for (int n = 0; n < kBehindClose; ++n) u.window().post(rt::Event::user(kShowWindow));
            return rt::IdleAction::Acted;
        }
    };
    backend.addStep(
        CloseWhenDone{&backend, &deliveries, &droppedBeforeClose, droppedAtStart, &activations});
    backend.answer(rt::kButtonNo);
    backend.answer(rt::kButtonYes);

    std::thread menu([&] {
        menuThread = rt::currentThread();
        auto data = std::make_unique<ProcedureData>();
        auto window = CreateTreeWindow(*data);
        fakes::calls().onNextCall(
            "KOB045", [&] { blockMenu(*window, phases, kBlockedBySecurity, securityBlock); });
        fakes::calls().onNextCall("ZUR_GENAYUDA",
                                  [&] { blockMenu(*window, phases, kBlockedByHelp, helpBlock); });
        menuOpened.set_value(window->id());
        {
            RecordingMenuWindow manager(*data, deliveries);
            manager.Run();
        }
        menuClosed.set_value(window->id());

        // Another window of the same thread, while the senders post to the
        // closed one: it must get nothing of theirs.
        backend.keepWindowsOpen(true);
        rt::Window other(plainLayout("Otra"));
        other.open();
        lateSendersDone.get_future().wait();
        other.post(rt::Event::close());
        for (;;) {
            const rt::Event e = other.waitEvent();
            ++otherWindowEvents;
            if (e.kind == rt::EventKind::CloseWindow) {
                otherGotOnlyItsClose = otherWindowEvents == 1;
                break;
            }
        }
        other.close();
    });

    auto opened = menuOpened.get_future();
    ASSERT_EQ(opened.wait_for(kPatience), std::future_status::ready);
    const rt::WindowId menuWindow = opened.get();
    Sender senders[kSenders];
    std::vector<std::thread> threads;
    for (int i = 0; i < kSenders; ++i)
        threads.emplace_back(send, i, perSender, menuWindow, std::ref(phases),
                             std::ref(senders[i]));

    // Thread 1 takes the notifications as they come.
    const long notesPerSender = (perSender + kNoteEvery - 1) / kNoteEvery;
    std::vector<rt::Notification> notes;
    long senderNotes = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (senderNotes < notesPerSender * kSenders && std::chrono::steady_clock::now() < deadline) {
        if (auto n = rt::waitNotification(std::chrono::milliseconds(100))) {
            senderNotes += n->code == kSenderNote;
            notes.push_back(*n);
        }
    }
    for (auto& t : threads) t.join();
    auto closed = menuClosed.get_future();
    ASSERT_EQ(closed.wait_for(kPatience), std::future_status::ready);
    closed.get();

    // Posted to the closed window, from eight threads.
    const std::uint64_t droppedAtClose = rt::droppedEvents() - droppedAtStart;
    std::vector<std::thread> late;
    for (int i = 0; i < kSenders; ++i)
        late.emplace_back([&, i] {
            for (int n = 0; n < kAfterClosePerSender; ++n) {
                rt::Event e = rt::Event::user(kShowWindow);
                e.row = i + 1;
                rt::post(menuWindow, e);
            }
        });
    for (auto& t : late) t.join();
    lateSendersDone.set_value();
    menu.join();
    ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(60)));
    while (auto n = rt::takeNotification()) notes.push_back(*n);

    // Every numbered event of every sender, once, in order.
    for (int i = 0; i < kSenders; ++i) {
        SCOPED_TRACE("sender " + std::to_string(i));
        ASSERT_FALSE(senders[i].timedOut);
        EXPECT_EQ(deliveries.announced[i], perSender);
        const auto& got = deliveries.sequence[i];
        EXPECT_EQ(static_cast<long>(got.size()), perSender);
        long firstWrong = -1;
        for (long n = 0; n < static_cast<long>(got.size()) && firstWrong < 0; ++n)
            if (got[n] != n) firstWrong = n;
        EXPECT_EQ(firstWrong, -1) << "event " << firstWrong << " arrived as " << got[firstWrong];
        EXPECT_EQ(deliveries.from[i], senders[i].thread);
    }
    EXPECT_FALSE(deliveries.mixedSenders);
    EXPECT_EQ(deliveries.done, kSenders);
    // Under load, 1024 with a request pending still brings the window back.
    EXPECT_GT(activations, 0);

    // The nested procedures ran on the menu's thread, blocked it while a
    // whole phase was posted, and saw none of the menu's events.
    for (const Block* b : {&securityBlock, &helpBlock}) {
        EXPECT_TRUE(b->ran);
        EXPECT_TRUE(b->menuShownBlocked);
        EXPECT_TRUE(b->sendersFinished);
        EXPECT_TRUE(b->nestedGotOnlyItsClose);
    }

    // Each sender's notifications in order; the menu's own first says it
    // opened.
    std::vector<long> noted[kSenders];
    std::vector<rt::Notification> fromMenu;
    for (const auto& n : notes) {
        if (n.from == menuThread) {
            fromMenu.push_back(n);
            continue;
        }
        for (int i = 0; i < kSenders; ++i)
            if (n.from == senders[i].thread) noted[i].push_back(n.parameter);
    }
    for (int i = 0; i < kSenders; ++i) {
        std::vector<long> expected;
        for (long seq = 0; seq < perSender; seq += kNoteEvery) expected.push_back(seq);
        EXPECT_EQ(noted[i], expected) << "sender " << i;
    }
    ASSERT_GE(fromMenu.size(), 2u);
    EXPECT_EQ(fromMenu[0].code, 1u);
    for (std::size_t n = 1; n < fromMenu.size(); ++n) EXPECT_EQ(fromMenu[n].code, 2u);

    // The procedures started on threads of their own and ended; the nested
    // ones ran on the menu's.
    const auto calls = fakes::calls().lines();
    auto ranOn = [&](const std::string& start) {
        for (const auto& line : calls)
            if (line.rfind(start, 0) == 0) return std::stoi(line.substr(line.rfind(' ') + 1));
        return 0;
    };
    for (const char* started : {"TPOL_CONFIG ", "ZUR_BRWTHY ", "XOTAB_BRWBAT "}) {
        EXPECT_GT(ranOn(started), 1) << started;
        EXPECT_NE(ranOn(started), menuThread) << started;
    }
    EXPECT_EQ(ranOn("ZUR_GENAYUDA "), menuThread);
    EXPECT_EQ(rt::runningThreads(), 0);

    // Nothing was dropped while the window was open; what came after its
    // close was dropped and counted, and the thread's other window got none.
    EXPECT_EQ(droppedBeforeClose, 0u);
    EXPECT_EQ(droppedAtClose, static_cast<std::uint64_t>(kBehindClose));
    EXPECT_EQ(rt::droppedEvents() - droppedAtStart,
              static_cast<std::uint64_t>(kBehindClose + kSenders * kAfterClosePerSender));
    EXPECT_TRUE(otherGotOnlyItsClose) << otherWindowEvents << " events";
}

}  // namespace
