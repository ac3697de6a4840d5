// A store setting on any text: the location shown never carries a password
// of the URI, a text about it is stripped of every one, what is shown reads
// back as itself, and a numeric setting of any text is either taken in its
// range or refused, keeping its default, with the variable named.

#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Settings.h"
#include "StoreLocation.h"

namespace {

using fuzz::require;

constexpr std::string_view kMalformed = "postgresql://(a malformed URI)";

// A secret made of the mark's own character may be left by the mark.
bool checkable(const std::string& secret) {
    return !secret.empty() && secret.find('*') == std::string::npos;
}

void checkLocation(const std::string& location, const std::string& around) {
    using namespace koblib;
    const std::string shown = describeStore(location);
    const auto secrets = secretsOf(location);
    if (!namesServer(location)) {
        require(shown == location, "a path is shown as it is");
        require(secrets.empty(), "a path has no secrets");
        return;
    }
    require(shown.starts_with("postgresql://"), "a URI is shown as one");
    require(uriProblem(location).has_value() == (shown == kMalformed),
            "a URI is refused exactly when it cannot be shown");
    const std::string cleaned = withoutSecrets(around + location + around + shown, secrets);
    // The scheme and the word for a malformed URI are our own.
    const std::string parts =
        shown == kMalformed ? "" : shown.substr(std::string_view("postgresql://").size());
    for (const auto& secret : secrets) {
        if (!checkable(secret)) continue;
        require(parts.find(secret) == std::string::npos, "no password is shown");
        require(cleaned.find(secret) == std::string::npos, "no password is left in a text");
    }
    if (shown != kMalformed && secrets.empty())
        require(describeStore(shown) == shown, "what is shown reads back as itself");
}

struct NumberSetting {
    const char* variable;
    int koblib::Settings::*field;
    int least, most, fallback;
};

const NumberSetting kNumbers[] = {
    {"KOBLIB_TIMEOUT", &koblib::Settings::busyTimeoutMs, 0, koblib::kMostTimeoutMs,
     koblib::kDefaultBusyTimeoutMs},
    {"KOBLIB_POOL_SIZE", &koblib::Settings::poolSize, 1, koblib::kMostPoolSize,
     koblib::kDefaultPoolSize},
    {"KOBLIB_CONNECT_TIMEOUT", &koblib::Settings::connectTimeoutMs, 0, koblib::kMostTimeoutMs,
     koblib::kDefaultConnectTimeoutMs},
    {"KOBLIB_STATEMENT_TIMEOUT", &koblib::Settings::statementTimeoutMs, 0, koblib::kMostTimeoutMs,
     koblib::kDefaultStatementTimeoutMs},
};

void checkNumber(const NumberSetting& n, std::string text) {
    std::erase(text, '\0');  // an environment value ends at one
    ::setenv(n.variable, text.c_str(), 1);
    const koblib::Settings settings = koblib::readSettings();
    ::unsetenv(n.variable);
    const int value = settings.*n.field;
    long long written = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), written);
    const bool fits = !text.empty() && error == std::errc{} && end == text.data() + text.size() &&
                      written >= n.least && written <= n.most;
    require(value >= n.least && value <= n.most, "a number is always in its range");
    if (fits) {
        require(value == written && settings.problem.empty(), "a number in range is taken");
    } else if (!text.empty()) {
        require(value == n.fallback, "a number refused keeps the default");
        require(settings.problem.find(std::string("koblib: ") + n.variable + " ") == 0,
                "a number refused is said with its variable's name");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No INI file and no store of the person's own: the variables alone count.
    const auto home = fuzz::temporaryFolder("store-location");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    for (const char* name : {"KOBLIB_STORE", "KOBLIB_TIMEOUT", "KOBLIB_POOL_SIZE",
                             "KOBLIB_CONNECT_TIMEOUT", "KOBLIB_STATEMENT_TIMEOUT"})
        ::unsetenv(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider in(bytes, size);
    const bool asUri = in.ConsumeBool();
    const auto& number =
        kNumbers[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kNumbers) - 1)];
    const std::string location = (asUri ? "postgresql://" : "") + in.ConsumeRandomLengthString(300);
    const std::string around = in.ConsumeRandomLengthString(60);
    checkLocation(location, around);
    checkNumber(number, in.ConsumeRandomLengthString(30));
    return 0;
}
