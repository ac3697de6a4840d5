#pragma once

// A recording stand-in for the security library, for the menu's tests. Each
// call is logged as one line, "NAME arg|arg|...", texts as passed (trailing
// blanks kept, so a test sees the padding). Thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fake {

struct SecurityScript {
    bool allowByDefault = true;
    std::map<std::string, bool> allowed;          // by procedure name as passed
    std::uint8_t rights[4] = {1, 1, 1, 1};        // add, change, delete, view only when allowed
    std::string procedureSecurity = "0";          // LEERSPR's answer
    std::map<std::string, std::string> controls;  // LEERSCC's answer by control name
};

void resetSecurity(SecurityScript script = {});
std::vector<std::string> securityCalls();
// What KOB045 received: each control record as stored (41 bytes), and the
// number of rows of the fields queue.
std::vector<std::string> definedControls();
int definedFieldRows();
int definitions();

}  // namespace fake
