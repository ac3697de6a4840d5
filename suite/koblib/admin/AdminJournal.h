#pragma once

// The journal line of the tool's one command. A change is journalled before
// it is committed: the line goes in inside the change's transaction (see
// JournalledStore.h), and a journal that cannot take it stops the change.
// A command that then fails, its commit included, gets a second line saying
// it was not done. Not thread-safe: one command at a time.

#include <string>

#include "Outcome.h"

namespace koblib {

class AdminJournal {
  public:
    // Texts in Windows-1252; `store` says which store, without a password.
    // `journalPath` (UTF-8) names the journal to the person.
    AdminJournal(std::string command, std::string arguments, std::string store,
                 std::string journalPath)
        : command_(std::move(command)),
          arguments_(std::move(arguments)),
          store_(std::move(store)),
          journalPath_(std::move(journalPath)) {}

    // Writes the line of the change about to be made; a failure, which the
    // change must give way to, when the journal cannot take it. Once is
    // enough: later calls answer as the first did.
    Outcome<Done> beforeCommit();
    // Writes the line of a command that was not done, or whose line is in but
    // whose commit failed. `problem` is UTF-8.
    void notDone(const std::string& problem);

    // The change's line is in.
    bool written() const { return written_; }
    // A change was refused because its line could not be written.
    bool stoppedChange() const { return stopped_; }

  private:
    bool line(bool done, const std::string& problem);

    std::string command_, arguments_, store_, journalPath_;
    bool asked_ = false, written_ = false, stopped_ = false;
};

}  // namespace koblib
