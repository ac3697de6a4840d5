/*
 * Follows a start from the entry point that was called to the key that gets recorded. TreeStarts
 * is told the entry point, and on the queue's thread it finds the row with that procedure and
 * hands the row's key to the recording callback; keyOfStart is that search by itself. Since the
 * queue works in order, the tests post a last job that fulfils a promise and wait for it before
 * they look at the results.
 */
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BackgroundQueue.h"
#include "TreeStarts.h"

namespace {

// A few rows of a menu as a module offers them: folders, a leaf, and a
// leaf whose key and entry point are spelled alike.
std::vector<OfferedRow> menuRows() {
    // The number in each row is one more than the count of its folders: 1 at the top, 3 for a row
    // under Politicas and Registro.
    return {
        {"Politicas", "?POLITICAS", "", 1, {}, false},
        {"Registro", "?CONFIGURACIN", "", 2, {"Politicas"}, false},
        {"De Archivos del Sistema",
         "TPOL:CONFIG",
         "TPOL_CONFIG",
         3,
         {"Politicas", "Registro"},
         true},
        {"Compa\xF1ias de Acceso", "KOB070", "KOB070", 3, {"Politicas", "Registro"}, true},
    };
}

// The entry point must match to the last character: `TPOL_CONFIG` with a blank behind it finds no
// row, so nothing is trimmed.
TEST(TreeStarts, AStartIsKnownByTheKeyOfTheRowThatStartsIt) {
    struct Case {
        const char* entryPoint;
        std::optional<std::string> key;
    } cases[] = {
        {"TPOL_CONFIG", "TPOL:CONFIG"},
        {"KOB070", "KOB070"},
        // The menu's "Definidos Por Usuario" button starts it; no row does.
        {"XOTAB_BRWBAT", std::nullopt},
        {"TPOL_CONFIG ", std::nullopt},
        // A folder starts nothing, whatever its procedure field holds.
        {"", std::nullopt},
    };
    const auto rows = menuRows();
    for (const Case& c : cases) EXPECT_EQ(keyOfStart(rows, c.entryPoint), c.key) << c.entryPoint;
}

TEST(TreeStarts, TheRowsAndTheStoreAreAskedOffTheCallersThreadInOrder) {
    std::vector<std::string> recorded;
    std::vector<std::thread::id> askedOn;
    std::promise<void> done;
    {
        // Objects go in the reverse order of declaration, so `starts`, which is given the queue,
        // is gone before it.
        BackgroundQueue queue;
        TreeStarts starts(
            queue,
            [&] {
                askedOn.push_back(std::this_thread::get_id());
                return menuRows();
            },
            [&](const std::string& key) {
                askedOn.push_back(std::this_thread::get_id());
                recorded.push_back(key);
            });
        starts.started("KOB070");
        starts.started("XOTAB_BRWBAT");
        starts.started("TPOL_CONFIG");
        // Runs after the three starts. Fulfilling the promise also makes their writes visible to
        // the waiting thread, so the vectors need no lock.
        queue.post([&] { done.set_value(); });
        done.get_future().wait();
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{"KOB070", "TPOL:CONFIG"}));
    // Without this, the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(askedOn.empty());
    for (const auto& id : askedOn) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(TreeStarts, TheRowsAreAskedAgainOnlyForAProcedureTheyDidNotHold) {
    std::vector<std::string> recorded;
    int asked = 0;
    bool granted = false;  // TPOL_CONFIG's row is offered only once granted
    std::promise<void> done;
    {
        BackgroundQueue queue;
        TreeStarts starts(
            queue,
            [&] {
                ++asked;
                auto rows = menuRows();
                if (!granted)
                    std::erase_if(rows, [](const auto& r) { return r.key == "TPOL:CONFIG"; });
                return rows;
            },
            [&](const std::string& key) { recorded.push_back(key); });
        starts.started("KOB070");
        starts.started("KOB070");
        // Posted rather than set here, so that it takes effect after the second start and before
        // the third, and `granted` is touched on the queue's thread alone while jobs run.
        queue.post([&] { granted = true; });
        starts.started("TPOL_CONFIG");
        starts.started("KOB070");
        queue.post([&] { done.set_value(); });
        done.get_future().wait();
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{"KOB070", "KOB070", "TPOL:CONFIG", "KOB070"}));
    // The first KOB070 asks once and the second is found in the rows kept. TPOL_CONFIG is not
    // among them, so it asks again, and the last KOB070 is served from that second answer.
    EXPECT_EQ(asked, 2);
}

TEST(TreeStarts, NothingIsAskedOnceTheQueueHasStopped) {
    BackgroundQueue queue;
    bool asked = false;
    TreeStarts starts(
        queue,
        [&] {
            asked = true;
            return menuRows();
        },
        [&](const std::string&) { asked = true; });
    // Both callbacks set the same flag, so one check covers the rows and the store.
    queue.stop();
    starts.started("TPOL_CONFIG");
    EXPECT_FALSE(asked);
}

}  // namespace
