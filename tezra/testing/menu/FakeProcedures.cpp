/*
 * Replaces the sibling procedures with functions that log a line and return at once. They all go
 * through ran(), which also wakes a test blocked in waitForProcedures(). Lines add up until
 * resetProcedures(), so a test that counts them must reset first.
 */
#include "FakeProcedures.h"

#include <condition_variable>
#include <mutex>

#include "quvo.h"
#include "runtime/Queue.h"
#include "runtime/Text.h"
#include "runtime/Thread.h"
#include "xotab.h"
#include "zafiron.h"
#include "zur.h"

namespace fake {
namespace {

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> run;
    std::vector<std::vector<std::string>> help;
};

State& state() {
    static State s;
    return s;
}

void ran(std::string line) {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.run.push_back(std::move(line));
    }
    // The line was added under the lock, so a waiter can't miss it; notifying after the unlock
    // spares the waiter from waking only to block on the mutex.
    s.changed.notify_all();
}

}  // namespace

void resetProcedures() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.run.clear();
    s.help.clear();
}

std::vector<std::string> proceduresRun() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.run;
}

bool waitForProcedures(std::size_t count, std::chrono::milliseconds timeout) {
    auto& s = state();
    std::unique_lock lock(s.mutex);
    // The condition is tested before any waiting, so procedures that have already run count. More
    // than asked for is also true: 3 lines satisfy a count of 2.
    return s.changed.wait_for(lock, timeout, [&] { return s.run.size() >= count; });
}

std::vector<std::vector<std::string>> helpCalls() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.help;
}

}  // namespace fake

extern "C" {
void TPOL_BRWPLT() {
    fake::ran("TPOL_BRWPLT");
}
void TPOL_CONFIG() {
    fake::ran("TPOL_CONFIG");
}
void TPOL_RPTSTRUC() {
    fake::ran("TPOL_RPTSTRUC");
}
void QUV_WINMNUCATLOGA() {
    fake::ran("QUV_WINMNUCATLOGA");
}
void COMUN_GRBWAD() {
    fake::ran("COMUN_GRBWAD");
}
void XOTAB_BRWVSV() {
    fake::ran("XOTAB_BRWVSV");
}
void XOTAB_BRWBAT() {
    fake::ran("XOTAB_BRWBAT");
}
void ZUR_BRWTHY(const char* caller) {
    fake::ran(std::string("ZUR_BRWTHY ") + caller);
}
void ZUR_TREEAYUDA(const char* caller) {
    fake::ran(std::string("ZUR_TREEAYUDA ") + caller);
}
void ZUR_GENAYUDA(const char* title, const char* caller, rt::QueueBase* entries) {
    std::vector<std::string> captions;
    for (int n = 1; entries && n <= entries->count(); ++n)
        captions.emplace_back(
            rt::rtrim(std::string_view(reinterpret_cast<const char*>(entries->rowBytes(n)), 100)));
    {
        auto& s = fake::state();
        std::lock_guard lock(s.mutex);
        // Stored before ran() announces the call, so a test that has waited for this procedure
        // finds its rows in helpCalls().
        s.help.push_back(std::move(captions));
    }
    // Gives a line such as "ZUR_GENAYUDA Title|Caller|thread 2".
    fake::ran(std::string("ZUR_GENAYUDA ") + title + "|" + caller + "|thread " +
              std::to_string(rt::currentThread()));
}
}
