#pragma once

// What the tests of the real host in this process share: a store of the
// test's own filled as the child-process tests fill it, the host started over
// it as "ana", the one menu opened with every folder shown, and a stop that
// must end the host's shutdown.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostApp.h"
#include "HostHome.h"
#include "HostUser.h"
#include "Settings.h"
#include "classlib/INIClass.h"
#include "tezra_protocol.h"

namespace hosttest {

inline constexpr int kHostWaitMs = 20'000;

class InProcessHost : public HostHome {
  protected:
    void SetUp() override { fillStore(store()); }
    void TearDown() override { stopHost(); }

    std::string store() const { return path("store.sqlite").string(); }

    // The host with `flags` after --store and --user; `prepare` runs before
    // its start. Null, after a test failure, when it did not start.
    HostApp* startHost(const std::vector<std::string>& flags = {},
                       const std::function<void(HostApp&)>& prepare = {}) {
        std::vector<std::string> arguments{"--store", store(), "--user", "ana"};
        arguments.insert(arguments.end(), flags.begin(), flags.end());
        if (settings_.parse(arguments, "", ini_) != Settings::Outcome::Run) {
            ADD_FAILURE() << "the host's flags were refused: " << settings_.error();
            return nullptr;
        }
        host_ = std::make_unique<HostApp>(settings_, ini_,
                                          fs::path(selfProgram()).parent_path().string());
        if (prepare) prepare(*host_);
        if (!host_->start()) {
            ADD_FAILURE() << "the host did not start";
            host_.reset();
            return nullptr;
        }
        user_ = std::make_unique<HostUser>(*host_);
        return host_.get();
    }

    HostApp& host() const { return *host_; }
    HostUser& user() const { return *user_; }

    // The one menu, once it is open, with "Expandir Todo" clicked and its
    // rows shown; none, after a test failure, when that did not come.
    std::optional<HostUser::Menu> expandedMenu() const {
        if (!QTest::qWaitFor([&] { return user_->menus().size() == 1; }, kHostWaitMs)) {
            ADD_FAILURE() << "the menu did not open";
            return std::nullopt;
        }
        const HostUser::Menu menu = user_->menus().front();
        user_->click(user_->control(menu.window, BUTTON7));
        if (!QTest::qWaitFor([&] { return user_->visibleRows(menu.window) > 1; }, kHostWaitMs)) {
            ADD_FAILURE() << "the menu's folders did not open";
            return std::nullopt;
        }
        return menu;
    }

    // Shuts the host down as a closed frame does; its event loop must end.
    void stopHost() {
        if (!host_) return;
        QEventLoop loop;
        QTimer::singleShot(kHostWaitMs, &loop, [&] { loop.exit(99); });
        QTimer::singleShot(0, &loop, [&] { host_->stop(0); });
        EXPECT_EQ(loop.exec(), 0) << "the host's shutdown did not end";
        user_.reset();
        host_.reset();
    }

  private:
    INIClass ini_;
    Settings settings_;
    std::unique_ptr<HostApp> host_;  // before the settings it reads go
    std::unique_ptr<HostUser> user_;
};

}  // namespace hosttest
