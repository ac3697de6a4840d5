#pragma once

// Recording stand-ins for the procedures of the sibling modules that the menu
// starts. Each logs "NAME argument" when it runs (on the thread it was
// started on) and returns at once. Thread-safe.

#include <chrono>
#include <string>
#include <vector>

namespace fake {

void resetProcedures();
std::vector<std::string> proceduresRun();
// Waits until `count` procedures have run; false on timeout.
bool waitForProcedures(std::size_t count, std::chrono::milliseconds timeout);
// The rows the help generator was lent, as captions (trimmed), per call.
std::vector<std::vector<std::string>> helpCalls();

}  // namespace fake
