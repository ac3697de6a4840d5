#pragma once

// Runs the whole menu procedure on the headless backend with a script, and
// reads back what the person saw and what the journal recorded.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "runtime/Journal.h"
#include "runtime/Thread.h"
#include "tezra.h"

namespace menutest {

class MenuRun : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        journalPath = ::testing::TempDir() + "menu-journal-" + std::to_string(getpid()) + ".jsonl";
        restartJournal();
        notifications();
    }
    void TearDown() override {
        rt::waitForThreads(std::chrono::seconds(5));
        rt::closeJournal();
        std::remove(journalPath.c_str());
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
        rt::waitForThreads(std::chrono::seconds(5));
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
        std::ifstream in(journalPath);
        Lines out;
        const std::string tag = "\"entry\":\"" + std::string(entry) + "\"";
        for (std::string l; std::getline(in, l);)
            if (l.find(tag) != std::string::npos) out.push_back(l);
        return out;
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

    std::string journalPath;
};

}  // namespace menutest
