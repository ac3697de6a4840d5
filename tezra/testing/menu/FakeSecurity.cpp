/*
 * Answers the menu's security calls from a script the test sets, and records what each call
 * passed. The entry points log first, then lock the one shared State to read the script or store
 * rows. A test calls resetSecurity before the menu runs and reads copies of the records
 * afterwards; without a reset, records from earlier tests in the process remain.
 */
#include "FakeSecurity.h"

#include "koblib.h"
#include "kvor.h"
#include "runtime/Queue.h"
#include "runtime/Text.h"

namespace fake {
namespace {

struct State {
    std::mutex mutex;
    SecurityScript script;
    std::vector<std::string> calls;
    std::vector<std::string> controls;
    // -1 until KOB045 runs, and again when it gets no fields queue; 0 means a queue with no rows.
    int fieldRows = -1;
    int definitions = 0;
};

State& state() {
    static State s;
    return s;
}

std::string str(KobText t) {
    return t.data ? std::string(t.data, t.size) : std::string();
}

// Text longer than the answer's buffer is cut to fit, and size counts the bytes copied.
KobAnswer answer(const std::string& text) {
    KobAnswer a{};
    a.size = std::min(text.size(), sizeof a.text);
    std::copy_n(text.data(), a.size, a.text);
    return a;
}

// Takes the mutex itself, and std::mutex is not recursive, so callers must log before they lock
// the state.
void log(std::string line) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back(std::move(line));
}

}  // namespace

void resetSecurity(SecurityScript script) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.script = std::move(script);
    s.calls.clear();
    s.controls.clear();
    s.fieldRows = -1;
    s.definitions = 0;
}

std::vector<std::string> securityCalls() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

std::vector<std::string> definedControls() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.controls;
}

int definedFieldRows() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.fieldRows;
}

int definitions() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.definitions;
}

}  // namespace fake

using fake::state;

extern "C" std::uint8_t O_VERIFI(KobText procedure, KobText application, KobText user) {
    const std::string p = fake::str(procedure);
    fake::log("O_VERIFI " + p + "|" + fake::str(application) + "|" + fake::str(user));
    bool allowed;
    std::uint8_t rights[4];
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // The name is matched byte for byte: a padded "MENU  " does not find the key "MENU" and
        // gets allowByDefault.
        auto it = s.script.allowed.find(p);
        allowed = it == s.script.allowed.end() ? s.script.allowByDefault : it->second;
        std::copy_n(s.script.rights, 4, rights);
    }
    const int flags[] = {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY};
    // Flags and rights pair by position: rights {1, 0, 1, 0} set KOB_A_ADI and KOB_A_BOR to 1 and
    // the other two to 0. A refusal sets all four to 0.
    for (int i = 0; i < 4; ++i) KVOR_SetByte(flags[i], allowed ? rights[i] : 0);
    return allowed ? 1 : 0;
}

extern "C" KobAnswer LEERSPR(KobText procedure, KobText application) {
    fake::log("LEERSPR " + fake::str(procedure) + "|" + fake::str(application));
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return fake::answer(s.script.procedureSecurity);
}

extern "C" KobAnswer LEERSCC(KobText group, KobText control, KobText procedure, KobText application,
                             int option) {
    const std::string c = fake::str(control);
    fake::log("LEERSCC " + fake::str(group) + "|" + c + "|" + fake::str(procedure) + "|" +
              fake::str(application) + "|" + std::to_string(option));
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.script.controls.find(c);
    // A control the script does not name gets an empty answer, of size 0.
    return fake::answer(it == s.script.controls.end() ? std::string() : it->second);
}

extern "C" void O_TRAERTF(KobText procedure, KobText module, KobText application,
                          KobText underscoreName) {
    fake::log("O_TRAERTF " + fake::str(procedure) + "|" + fake::str(module) + "|" +
              fake::str(application) + "|" + fake::str(underscoreName));
}

extern "C" void KOB045(rt::QueueBase* controls, rt::QueueBase* fields) {
    char proceso[26] = {};
    KVOR_GetText(KOB_PROCESO, proceso, 25);
    fake::log(std::string("KOB045 ") + std::string(rt::rtrim(proceso)));
    std::vector<std::string> names;
    // Rows count from 1; a null queue ends the loop before count() is called and leaves no names.
    for (int n = 1; controls && n <= controls->count(); ++n) {
        const auto* row = reinterpret_cast<const char*>(controls->rowBytes(n));
        names.emplace_back(row, controls->recordSize());
    }
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Replaces the rows of the previous call, while definitions adds up the calls since the reset.
    s.controls = std::move(names);
    s.fieldRows = fields ? fields->count() : -1;
    s.definitions++;
}

extern "C" void KOB070() {
    fake::log("KOB070");
}
