#pragma once

// A journal opened in a temporary file for one test, read back as the part
// of each line from its "entry" on, so that tests can compare whole lines
// without the time and the thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/Journal.h"

namespace suite::testing {

class JournalFile {
  public:
    JournalFile() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." +
                           std::to_string(::getpid()) + ".jsonl";
        // Parameterised tests have slashes in their names.
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = std::filesystem::path(::testing::TempDir()) / name;
        std::filesystem::remove(path_);
        opened_ = rt::openJournal(path_.string());
    }
    ~JournalFile() {
        rt::closeJournal();
        std::filesystem::remove(path_);
    }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    bool opened() const { return opened_; }

    // `"entry":"X",...` of each line, the closing brace left off.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find("\"entry\":");
            out.push_back(at == std::string::npos ? line : line.substr(at, line.size() - at - 1));
        }
        return out;
    }

    // The entries of one entry point only.
    std::vector<std::string> entriesOf(const std::string& entry) const {
        std::vector<std::string> out;
        const std::string prefix = "\"entry\":" + rt::jsonQuote(entry);
        for (auto& e : entries())
            if (e.compare(0, prefix.size(), prefix) == 0 &&
                (e.size() == prefix.size() || e[prefix.size()] == ','))
                out.push_back(e);
        return out;
    }

  private:
    std::filesystem::path path_;
    bool opened_ = false;
};

}  // namespace suite::testing
