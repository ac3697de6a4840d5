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
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
// allows and clears them when it refuses, as KOBLIB does. The maps answer
// for one procedure or control by name as passed; the plain fields answer
// for every other. KOBLIB_MayRun answers as O_VERIFI and sets nothing.
struct KoblibAnswers {
    std::uint8_t verify = 1;
    std::map<std::string, std::uint8_t> verifyFor;
    std::uint8_t rights[4] = {1, 1, 1, 1};
    std::string procedureSecurity = "0";
    std::string controlSecurity = "0 ";
    std::map<std::string, std::string> controlSecurityFor;
};
KoblibAnswers& koblibAnswers();

// What KOB045 was handed, each time: the rows of both queues as stored, and
// KOB:PROCESO as it stood.
struct SecurityDefinition {
    std::vector<std::string> controls;
    std::vector<std::string> fields;
    std::string proceso;
};
std::vector<SecurityDefinition> securityDefinitions();

// The captions (without trailing blanks) of the rows ZUR_GENAYUDA was lent,
// each time.
std::vector<std::vector<std::string>> helpQueues();

// Quotes a text with its padding, as the lines show it: 'ab  '.
std::string quoted(std::string_view text);

}  // namespace fakes
