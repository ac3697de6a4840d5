#pragma once

// koblib-admin: the administration tool of KOBLIB's security store. It reads
// its command line, opens the store (the one named by --store, or the one
// KOBLIB itself would use), runs one command and says what it did. Every
// command that changes the store writes a journal line, through the same
// audit journal the host writes, when --journal names one; the line goes in
// before the change is committed, and a change it cannot go in for is not
// made.
//
// Arguments are UTF-8; names are kept in Windows-1252, so a character that
// Windows-1252 cannot hold is refused. Not thread-safe: one run at a time.

#include <iosfwd>
#include <string>
#include <vector>

namespace koblib {

class AdminTool {
  public:
    // Exit codes.
    static constexpr int kDone = 0;
    static constexpr int kFailed = 1;  // the store refused or could not be used
    static constexpr int kUsage = 2;   // the command line was wrong
    // The journal given could not be written; a change is then not made.
    static constexpr int kNotJournalled = 3;

    AdminTool(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // Runs the command line (without the program's name); returns the exit code.
    int run(const std::vector<std::string>& arguments);

    static std::string help();

  private:
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace koblib
