/*
 * Records a variable's value before its first change and writes the records back at destruction.
 * The constructor, set() and unset() all go through save(), which must run before the change
 * because it reads the live environment.
 */
#include "testsupport/ScopedEnvironment.h"

#include <stdlib.h>

#include <cstdlib>

namespace testsupport {

ScopedEnvironment::ScopedEnvironment(std::initializer_list<const char*> cleared) {
    for (const char* name : cleared) unset(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
    save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::unset(const std::string& name) {
    save(name);
    ::unsetenv(name.c_str());
}

// Only the first value is kept: that is the one to put back.
void ScopedEnvironment::save(const std::string& name) {
    if (saved_.count(name)) return;
    const char* value = std::getenv(name.c_str());
    // An empty optional marks a variable that was not set, as opposed to one set to an empty text.
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace testsupport
