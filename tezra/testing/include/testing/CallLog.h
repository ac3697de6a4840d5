#pragma once

// The record of every call the module makes into its neighbours, one line per
// call: the called name, then its arguments (objects by the names the test
// gave them, texts quoted with their padding). Thread-safe.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fakes {

class CallLog {
  public:
    void record(std::string line);
    std::vector<std::string> lines() const;
    void clear();

    // Runs `action` once, right after the next call of `function` is
    // recorded and outside the log's lock, so that it may call the module.
    void onNextCall(std::string function, std::function<void()> action);

    // Names an object for the lines; null reads "null", an unnamed object "?".
    void name(const void* object, std::string name);
    std::string nameOf(const void* object) const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::map<std::string, std::function<void()>, std::less<>> actions_;
    std::map<const void*, std::string> names_;
};

}  // namespace fakes
