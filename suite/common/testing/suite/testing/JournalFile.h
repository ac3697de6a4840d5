#pragma once

// The runtime's journal opened in a temporary folder for one test, and read
// back from its "entry" on, so that tests can compare whole lines without
// the time and the thread.

#include <string>
#include <vector>

#include "runtime/Journal.h"
#include "testsupport/JournalReader.h"
#include "testsupport/TemporaryFolder.h"

namespace suite::testing {

class JournalFile {
  public:
    JournalFile() : opened_(rt::openJournal(path_)) {}
    ~JournalFile() { rt::closeJournal(); }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    bool opened() const { return opened_; }

    std::vector<std::string> entries() const { return reader_.entries(); }
    std::vector<std::string> entriesOf(const std::string& entry) const {
        return reader_.entriesOf(entry);
    }

  private:
    testsupport::TemporaryFolder folder_;
    std::string path_ = folder_ / "journal.jsonl";
    testsupport::JournalReader reader_{path_};
    bool opened_;
};

}  // namespace suite::testing
