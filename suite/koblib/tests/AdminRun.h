#pragma once

// Runs koblib-admin as a program, as a person or a script would, and gives
// back its exit status and what it wrote.

#include <string>
#include <vector>

#include "testsupport/ChildProcess.h"

namespace koblib::testing {

struct AdminResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Runs the tool with the arguments. Thread-safe.
inline AdminResult runAdmin(const std::vector<std::string>& arguments,
                            testsupport::ChildOptions options = {}) {
    std::vector<std::string> argv{KOBLIB_ADMIN_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto outcome = testsupport::ChildProcess::run(argv, std::move(options));
    return {outcome.exit, std::move(outcome.out), std::move(outcome.err)};
}

}  // namespace koblib::testing
