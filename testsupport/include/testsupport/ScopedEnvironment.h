#pragma once

// Changes to this process's environment for one test, put back as they were
// when it is destroyed. Not thread-safe, like the environment itself: make
// the changes before any thread or library that reads them starts.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace testsupport {

class ScopedEnvironment {
  public:
    // Unsets each of `cleared` for the test's lifetime.
    explicit ScopedEnvironment(std::initializer_list<const char*> cleared = {});
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

  private:
    void save(const std::string& name);

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testsupport
