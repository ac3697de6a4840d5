// Faults injected under the real menu (libtezra.so over the real neighbours,
// on the headless backend): a thread that cannot be started, and message
// boxes that the backend cannot show. Each case runs beside the same action
// without the fault, so that the checks are seen to tell the two apart.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "LoadedMenu.h"
#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "kvor.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/Journal.h"
#include "runtime/Thread.h"
#include "testsupport/JournalReader.h"
#include "testsupport/TemporaryHome.h"
#include "tezra_protocol.h"

namespace {

constexpr int kDefinicionDeArchivos = 8;  // "De Archivos del Sistema": Tpol:Config

// A backend whose boxes can fail, and which stops answering "cannot show"
// after a few boxes, so that a menu that loops on a failed box ends the test
// with a failure instead of hanging it.
class GuardedBackend : public rt::HeadlessBackend {
  public:
    static constexpr int kLoopGuard = 10;
    std::optional<rt::Button> messageBox(const rt::MessageBoxRequest& request) override {
        if (++asked_ > kLoopGuard) {
            looped_ = true;
            return rt::kButtonNo;
        }
        return HeadlessBackend::messageBox(request);
    }
    bool looped() const { return looped_; }
    // Forgets the script and the guard's count alike.
    void clear() {
        reset();
        asked_ = 0;
        looped_ = false;
    }

  private:
    int asked_ = 0;
    bool looped_ = false;
};

class MenuFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        journalPath = (home.path() / "journal.jsonl").string();
        ASSERT_TRUE(rt::openJournal(journalPath));
        rt::setBackend(&backend);
        ini.Init((home.path() / "host.ini").string());
        ASSERT_TRUE(menu.loaded());
        menu.init(&hostErrors, &ini);
        menu.setGlobal(KOB_APLICACION, "APP");
        menu.setGlobal(KOB_USUARIO, "usuario");
        menu.setGlobal(KOB_GRUPO, "0001");
        while (rt::takeNotification()) {
        }
    }
    void TearDown() override {
        EXPECT_TRUE(rt::waitForThreads(std::chrono::seconds(30)))
            << "the menu's threads did not end";
        menu.kill();
        EXPECT_TRUE(menu.unload());
        rt::setBackend(nullptr);
        rt::closeJournal();
    }

    std::vector<std::string> journalLines(const std::string& entry) const {
        return testsupport::JournalReader(journalPath).linesOf(entry);
    }

    std::vector<rt::Notification> notifications() {
        std::vector<rt::Notification> out;
        while (auto n = rt::takeNotification()) out.push_back(*n);
        return out;
    }

    // Before the library loads: KOBLIB reads it then.
    testsupport::TemporaryHome home{testsupport::HomeFor::ThisProcess};
    LoadedMenu menu;
    GuardedBackend backend;
    ErrorClass hostErrors;
    INIClass ini;
    std::string journalPath;
};

TEST_F(MenuFaults, AThreadThatCannotStartHidesNothingTellsNobodyAndIsNotReportedStarted) {
    menu.setGlobal(KOB_OCULTAARBOL, "1");
    struct Seen {
        bool hidden = true;
        int running = -1;
        std::vector<std::string> starts;
        std::size_t notes = 99;
    } afterFailedStart;
    backend.then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
    backend.then([](rt::HeadlessUser& u) {
        rt::failThreadStartsForTesting(1);
        u.acceptRow(LIST1, kDefinicionDeArchivos);
    });
    // The same row again, now that threads start; the script ends here, so
    // the started procedure's window and then the menu are closed.
    backend.then([&](rt::HeadlessUser& u) {
        afterFailedStart.hidden = u.seen().hidden;
        afterFailedStart.running = rt::runningThreads();
        afterFailedStart.starts = journalLines("START");
        afterFailedStart.notes = notifications().size();
        u.acceptRow(LIST1, kDefinicionDeArchivos);
    });
    menu.treeApp();
    ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(30)));

    EXPECT_FALSE(afterFailedStart.hidden);
    EXPECT_EQ(afterFailedStart.running, 0);
    // The runtime journals the attempt, as not started.
    ASSERT_EQ(afterFailedStart.starts.size(), 1u);
    EXPECT_NE(afterFailedStart.starts[0].find("\"started\":0}"), std::string::npos)
        << afterFailedStart.starts[0];
    EXPECT_EQ(afterFailedStart.notes, 1u) << "only the menu's own: it opened";

    const auto starts = journalLines("START");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(starts[1].find("\"entryPoint\":\"TPOL_CONFIG\""), std::string::npos) << starts[1];
    EXPECT_EQ(starts[1].find("\"started\":0}"), std::string::npos) << starts[1];
    const auto notes = notifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, 2u);
    EXPECT_GT(notes[0].parameter, 1);
}

TEST_F(MenuFaults, FailedBoxesAnswerTheButtonThatDoesLeast) {
    struct Case {
        bool boxesFail;
        std::vector<std::string> answers;  // as the journal records them
        int windowsOpened;                 // the menu, and the definition when it runs
    } cases[] = {
        // The search's question has no default: No, so it never loops;
        // Alt+F12's default is Cancel, so the definition does not open.
        {true, {"No", "Cancel"}, 1},
        {false, {"Yes", "No", "Yes"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxesFail ? "boxes fail" : "boxes shown");
        backend.clear();
        backend.failBoxesForTesting(c.boxesFail);
        rt::closeJournal();
        std::remove(journalPath.c_str());
        ASSERT_TRUE(rt::openJournal(journalPath));
        if (!c.boxesFail) {
            // Yes searches again from the top, where it is not found
            // either; No ends it. Yes opens the security definition.
            for (rt::Button b : {rt::kButtonYes, rt::kButtonNo, rt::kButtonYes}) backend.answer(b);
        }
        backend.then([](rt::HeadlessUser& u) { u.confirm(LOC_FIND, "no esta en el menu"); });
        backend.then([](rt::HeadlessUser& u) { u.pressKey(rt::keys::AltF12); });
        menu.treeApp();

        EXPECT_FALSE(backend.looped());
        std::vector<std::string> answered;
        for (const auto& line : journalLines("MESSAGE")) {
            const auto at = line.find("\"answer\":\"");
            answered.push_back(at == std::string::npos
                                   ? line
                                   : line.substr(at + 10, line.find('"', at + 10) - at - 10));
            EXPECT_NE(line.find(c.boxesFail ? "\"shown\":false" : "\"shown\":true"),
                      std::string::npos)
                << line;
        }
        EXPECT_EQ(answered, c.answers);
        EXPECT_EQ(journalLines("KOB045").size(), c.boxesFail ? 0u : 1u);
        EXPECT_EQ(backend.opened(), c.windowsOpened);
    }
}

}  // namespace
