#pragma once

// Settings a host hands to the libraries it loads, kept in the process's
// memory, for what must not sit in the environment: every child inherits
// the environment, and the process's owner may read it in /proc. A library
// reads a setting when it loads, so the host hands it over first. Every
// call is thread-safe.

#include <optional>
#include <string>

namespace rt {

// Keeps the value under the name, replacing any before; none withdraws it.
void handOver(const std::string& name, std::optional<std::string> value);
// The value handed over under the name, if any.
std::optional<std::string> handedOver(const std::string& name);

}  // namespace rt
