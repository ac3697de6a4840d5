#include "testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// The start of the test's name: enough to tell whose a folder is, short
// enough that paths under it stay well within the limits of socket
// addresses and of libraries that keep paths in small buffers.
std::string shortTestName() {
    constexpr std::size_t kLength = 24;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->name()).substr(0, kLength) : "";
    // Parameterised tests have slashes in their names.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::string pattern =
        (std::filesystem::path(::testing::TempDir()) / ("tezra-" + shortTestName() + ".XXXXXX"))
            .string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::operator/(std::string_view name) const {
    return (path_ / name).string();
}

}  // namespace testsupport
