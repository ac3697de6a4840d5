#pragma once

// The journal line of a module's INIT entry point: which of the host's
// error and INI managers it was handed.

#include <string_view>

class ErrorClass;
class INIClass;

namespace suite {

void journalInit(std::string_view entry, const ErrorClass* errors, const INIClass* ini);

}  // namespace suite
