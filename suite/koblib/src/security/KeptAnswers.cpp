/*
 * Builds the keys for kept answers, and empties every map as soon as another confirmation comes
 * in.
 */
#include "KeptAnswers.h"

namespace koblib {

std::string KeptAnswers::key(std::initializer_list<std::string_view> arguments) {
    std::string joined;
    for (const std::string_view argument : arguments) {
        // The length in front keeps {"a", "bc"}, 1:a2:bc, apart from {"ab", "c"}, 2:ab1:c.
        joined += std::to_string(argument.size());
        joined += ':';
        joined += argument;
    }
    return joined;
}

void KeptAnswers::confirm(const Confirmation& now) {
    if (at_ == now) return;
    clear();
    at_ = now;
}

void KeptAnswers::clear() {
    grants.clear();
    secured.clear();
    controls.clear();
    groups.clear();
    at_.reset();
}

}  // namespace koblib
