// A procedure started from the tree goes to the user's recent starts under
// its row's key, asked of the store off the GUI thread; a start made by a
// thread that is no menu's (the palette's, a procedure's own) is not the
// tree's to record. The real host in this process, with the store's side
// taken by a recorder of the test's.

#include <gtest/gtest.h>

#include <QTest>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "InProcessHost.h"
#include "runtime/Thread.h"

namespace hosttest {
namespace {

struct Recorded {
    std::string application, user, key;
    std::thread::id on;

    bool operator==(const Recorded&) const = default;
};

void endsAtOnce() {}

class TreeStartRecord : public InProcessHost {
  protected:
    // Kept by the fixture: the host's queue may record until it stops.
    std::mutex mutex_;
    std::vector<Recorded> recorded_;

    std::vector<Recorded> recordedNow() {
        const std::lock_guard lock(mutex_);
        return recorded_;
    }
};

TEST_F(TreeStartRecord, AStartFromTheTreeIsRecordedByItsRowsKeyOffTheGuiThread) {
    ASSERT_TRUE(startHost({}, [this](HostApp& host) {
        host.recordStartsWithForTesting(
            [this](std::string_view application, std::string_view user, std::string_view key) {
                const std::lock_guard lock(mutex_);
                recorded_.push_back({std::string(application), std::string(user), std::string(key),
                                     std::this_thread::get_id()});
                return false;  // as a store that keeps no recent starts answers
            });
    }));
    const auto menu = expandedMenu();
    ASSERT_TRUE(menu);

    // Named as a row's procedure, but started by this thread, as the
    // palette's thread starts one: told to the host before the tree's start.
    ASSERT_NE(rt::startThread(endsAtOnce, 0, "COMUN_GRBWAD"), 0);
    ASSERT_TRUE(user().doubleClickRow(menu->window, QStringLiteral("De Archivos del Sistema")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recordedNow().empty(); }, kHostWaitMs))
        << "the tree's start was not recorded";
    const auto got = recordedNow();
    ASSERT_EQ(got.size(), 1u) << "recorded " << got.back().key;
    EXPECT_EQ(got[0].key, "TPOL:CONFIG");
    EXPECT_EQ(got[0].application, "TEZRA");
    EXPECT_EQ(got[0].user, "ana");
    EXPECT_NE(got[0].on, std::this_thread::get_id()) << "the store was asked on the GUI thread";
}

}  // namespace
}  // namespace hosttest
