#pragma once

// Runs the whole menu procedure on the headless backend with a script, and
// reads back what the person saw and what the journal recorded.

#include <functional>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "runtime/Journal.h"
#include "runtime/Thread.h"
#include "testsupport/JournalReader.h"
#include "testsupport/TemporaryFolder.h"
#include "tezra.h"

namespace menutest {

class MenuRun : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        restartJournal();
        notifications();
    }
    void TearDown() override {
        EXPECT_TRUE(rt::waitForThreads(std::chrono::seconds(5)))
            << "the menu's threads did not end";
        rt::closeJournal();
        MenuFixture::TearDown();
    }

    void restartJournal() {
        rt::closeJournal();
        std::remove(journalPath.c_str());
        rt::openJournal(journalPath);
    }

    // A step acting on the waiting window.
    void then(std::function<void(rt::HeadlessUser&)> step) { backend.then(std::move(step)); }
    void run() {
        TEZRA_TREEAPP();
        EXPECT_TRUE(rt::waitForThreads(std::chrono::seconds(5)))
            << "the menu's threads did not end";
    }
    // Runs the menu on a thread the runtime starts, as a host runs later
    // menus, and waits for it and what it started; answers its number.
    rt::ThreadNumber runOnAThreadOfItsOwn() {
        const rt::ThreadNumber menu = rt::startThread(&TEZRA_TREEAPP, 1 << 20, "TEZRA_TREEAPP");
        EXPECT_TRUE(rt::waitForThreads(std::chrono::seconds(5)))
            << "the menu's thread, or one it started, was still running after 5 s";
        return menu;
    }

    Lines journalLines(std::string_view entry) const {
        return testsupport::JournalReader(journalPath).linesOf(entry);
    }

    std::vector<rt::Notification> notifications() {
        std::vector<rt::Notification> out;
        while (auto n = rt::takeNotification()) out.push_back(*n);
        return out;
    }

    rt::SnapshotPtr firstFrame() const {
        const auto all = backend.snapshots();
        return all.empty() ? nullptr : all.front();
    }

    testsupport::TemporaryFolder folder;
    std::string journalPath = folder / "journal.jsonl";
};

}  // namespace menutest
