/*
 * Holds what the fakes share: the call log, the answers of KOBLIB, and copies of what KOB045 and
 * ZUR_GENAYUDA were lent. Each is a local static, made on first use. The captures have their own
 * mutex, but koblibAnswers() gives out a bare reference, so set the answers while no other thread
 * reads them.
 */
#include "testing/Fakes.h"

#include <mutex>

#include "testing/Captures.h"
#include "testing/FakeKvor.h"

namespace fakes {

CallLog& calls() {
    static CallLog log;
    return log;
}

KoblibAnswers& koblibAnswers() {
    static KoblibAnswers answers;
    return answers;
}

namespace {

struct Captured {
    std::mutex mutex;
    std::vector<SecurityDefinition> definitions;
    std::vector<std::vector<std::string>> help;
};

Captured& captured() {
    static Captured c;
    return c;
}

}  // namespace

void recordDefinition(SecurityDefinition definition) {
    std::lock_guard lock(captured().mutex);
    captured().definitions.push_back(std::move(definition));
}

void recordHelpQueue(std::vector<std::string> captions) {
    std::lock_guard lock(captured().mutex);
    captured().help.push_back(std::move(captions));
}

std::vector<SecurityDefinition> securityDefinitions() {
    std::lock_guard lock(captured().mutex);
    return captured().definitions;
}

std::vector<std::vector<std::string>> helpQueues() {
    std::lock_guard lock(captured().mutex);
    return captured().help;
}

// Clears one part after another, not all in one step, so call it when no thread is still using the
// fakes.
void reset() {
    calls().clear();
    koblibAnswers() = {};
    resetKvor();
    std::lock_guard lock(captured().mutex);
    captured().definitions.clear();
    captured().help.clear();
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

}  // namespace fakes
