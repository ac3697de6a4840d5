#pragma once

// Sets KOBLIB's environment for one test and puts the old one back after.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace koblib::testing {

class Environment {
  public:
    Environment() {
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "KOBLIB_STORE", "KOBLIB_TIMEOUT",
              "KOBLIB_POOL_SIZE", "KOBLIB_CONNECT_TIMEOUT", "KOBLIB_STATEMENT_TIMEOUT"}) {
            const char* value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
    }
    ~Environment() {
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    void set(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace koblib::testing
