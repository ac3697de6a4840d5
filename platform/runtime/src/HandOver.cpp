/*
 * Keeps named strings in one mutex-guarded map for the whole process. Handing over nullopt removes
 * the name, while an empty string is stored like any other value; reading returns a copy and
 * leaves the entry in place.
 */
#include "runtime/HandOver.h"

#include <map>
#include <mutex>

namespace rt {
namespace {

std::mutex mutex;
std::map<std::string, std::string, std::less<>> values;

}  // namespace

void handOver(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(mutex);
    if (value)
        values[name] = std::move(*value);
    else
        values.erase(name);
}

std::optional<std::string> handedOver(const std::string& name) {
    std::lock_guard lock(mutex);
    if (const auto found = values.find(name); found != values.end()) return found->second;
    return std::nullopt;
}

}  // namespace rt
