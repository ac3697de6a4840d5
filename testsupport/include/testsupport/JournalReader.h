#pragma once

// The lines of a journal file, read back for a test. Each line is one JSON
// object that begins with its time and thread and goes on with "entry":
// tests compare the part from "entry" on, which is the same from run to run.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class JournalReader {
  public:
    explicit JournalReader(std::filesystem::path file);

    // Every line as written; none when there is no file.
    std::vector<std::string> lines() const;
    // The whole lines of one entry point.
    std::vector<std::string> linesOf(std::string_view entry) const;

    // `"entry":"X",...` of each line, the closing brace left off.
    std::vector<std::string> entries() const;
    std::vector<std::string> entriesOf(std::string_view entry) const;

  private:
    std::filesystem::path file_;
};

}  // namespace testsupport
