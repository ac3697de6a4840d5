// A procedure started from the tree goes to the user's recent starts under
// its row's key, asked of the store off the GUI thread; a start made by a
// thread that is no menu's (the palette's, a procedure's own) is not the
// tree's to record. The real host in this process, with the store's side
// taken by a recorder of the test's.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostApp.h"
#include "HostHome.h"
#include "HostUser.h"
#include "Settings.h"
#include "classlib/INIClass.h"
#include "runtime/Thread.h"
#include "tezra_protocol.h"

namespace hosttest {
namespace {

constexpr int kWaitMs = 20'000;

struct Recorded {
    std::string application, user, key;
    std::thread::id on;

    bool operator==(const Recorded&) const = default;
};

void endsAtOnce() {}

class TreeStartRecord : public HostHome {};

TEST_F(TreeStartRecord, AStartFromTheTreeIsRecordedByItsRowsKeyOffTheGuiThread) {
    const std::string store = path("store.sqlite").string();
    fillStore(store);
    INIClass ini;
    Settings settings;
    ASSERT_EQ(settings.parse(std::vector<std::string>{"--store", store, "--user", "ana"}, "", ini),
              Settings::Outcome::Run);
    HostApp host(settings, ini, fs::path(selfProgram()).parent_path().string());
    std::mutex mutex;
    std::vector<Recorded> recorded;
    host.recordStartsWithForTesting(
        [&](std::string_view application, std::string_view user, std::string_view key) {
            const std::lock_guard lock(mutex);
            recorded.push_back({std::string(application), std::string(user), std::string(key),
                                std::this_thread::get_id()});
            return false;  // as a store that keeps no recent starts answers
        });
    auto recordedNow = [&] {
        const std::lock_guard lock(mutex);
        return recorded;
    };
    ASSERT_TRUE(host.start());
    HostUser user(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.menus().size() == 1; }, kWaitMs));
    const HostUser::Menu menu = user.menus().front();
    user.click(user.control(menu.window, BUTTON7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.visibleRows(menu.window) > 1; }, kWaitMs));

    // Named as a row's procedure, but started by this thread, as the
    // palette's thread starts one: told to the host before the tree's start.
    ASSERT_NE(rt::startThread(endsAtOnce, 0, "COMUN_GRBWAD"), 0);
    ASSERT_TRUE(user.doubleClickRow(menu.window, QStringLiteral("De Archivos del Sistema")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recordedNow().empty(); }, kWaitMs))
        << "the tree's start was not recorded";
    const auto got = recordedNow();
    ASSERT_EQ(got.size(), 1u) << "recorded " << got.back().key;
    EXPECT_EQ(got[0].key, "TPOL:CONFIG");
    EXPECT_EQ(got[0].application, "TEZRA");
    EXPECT_EQ(got[0].user, "ana");
    EXPECT_NE(got[0].on, std::this_thread::get_id()) << "the store was asked on the GUI thread";

    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, [&] { loop.exit(99); });
    QTimer::singleShot(0, &loop, [&] { host.stop(0); });
    EXPECT_EQ(loop.exec(), 0);
}

}  // namespace
}  // namespace hosttest
