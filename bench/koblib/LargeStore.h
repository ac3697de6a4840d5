#pragma once

// The administration benchmark's store: 10,000 users in 100 groups and 1,000
// procedures, with 35,000 grants (each group 50 procedures, each user 2 of
// their own, everyone 10) and 5,000 control settings (every group, 10
// procedures, the menu's five guarded controls). It is written in the
// administration tool's export form and imported by koblib-admin, the
// program beside this one, so the store is made as an administrator would
// make it. Kept in a temporary folder of its own, removed with the object.
// Any failure ends the program with the reason, since a benchmark on half a
// store would mislead.
//
// Not thread-safe: make it before the timing starts.

#include <filesystem>
#include <string>
#include <vector>

namespace benchstore {

inline constexpr int kUsers = 10000, kGroups = 100, kProcedures = 1000;
// KOB:APLICACION as the module passes it, blank-padded.
inline constexpr const char* kApplication = "TEZRA       ";
inline constexpr const char* kControls[] = {"?loc:find", "?Button7", "?Button8", "?Button3",
                                            "?Button4"};

std::string user(int n);
std::string group(int n);  // G000 to G099
std::string procedure(int n);

// `text` in the export form's double quotes.
std::string quoted(const std::string& text);

// Ends the program, saying why.
[[noreturn]] void fail(const std::string& why);

// Runs koblib-admin with `arguments`; ends the program when it fails.
void runAdminTool(const std::vector<std::string>& arguments);

class LargeStore {
  public:
    // `name` names the folder, beside the process id; `moreLines` (in the
    // export form, after the store's own rows) are what a benchmark adds.
    LargeStore(const std::string& name, const std::vector<std::string>& moreLines = {});
    ~LargeStore();
    LargeStore(const LargeStore&) = delete;
    LargeStore& operator=(const LargeStore&) = delete;

    const std::string& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::string path_;
};

}  // namespace benchstore
