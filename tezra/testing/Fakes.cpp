#include "testing/Fakes.h"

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

void reset() {
    calls().clear();
    koblibAnswers() = {};
    resetKvor();
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

}  // namespace fakes
