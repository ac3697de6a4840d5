#pragma once

// Recording fakes of KVOR, KOBLIB and the four sibling modules, behind their
// own headers, for the module's tests. Every call the module makes is a line
// in calls(), except KVOR's global accessors: KVOR's globals are a plain store
// here, which the test sets and reads through kvor.h itself.
//
// File managers are per thread, as in KVOR: each thread gets its own on its
// first ACCESS_ call, and a manager's SetErrors is the line
// "LABEL.SetErrors <errors>".

#include <cstdint>
#include <string>
#include <string_view>

#include "testing/CallLog.h"

class FileManager;

namespace fakes {

CallLog& calls();

// Forgets the calls, the names, the globals and every setting below.
void reset();

// ACCESS_<label> answers null from now on, on every thread.
void failFileManager(std::string_view label);

// The calling thread's manager of a file, made if need be, without a line.
FileManager* fileManager(std::string_view label);

// KOBLIB's answers. O_VERIFI sets the four rights from `rights` when it
// allows and clears them when it refuses, as KOBLIB does.
struct KoblibAnswers {
    std::uint8_t verify = 1;
    std::uint8_t rights[4] = {1, 1, 1, 1};
    std::string procedureSecurity = "0";
    std::string controlSecurity = "0 ";
};
KoblibAnswers& koblibAnswers();

// Quotes a text with its padding, as the lines show it: 'ab  '.
std::string quoted(std::string_view text);

}  // namespace fakes
