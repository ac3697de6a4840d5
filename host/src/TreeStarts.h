#pragma once

// The procedures a person starts from a tree menu, put at the front of the
// user's recent starts in the security store. The module's launch asks the
// store nothing for it: the runtime tells the host which entry point a
// menu's thread started, and the host looks for the row of the user's menu
// that starts it, whose key the store keeps. Both the rows and the store are
// asked on the host's background queue, never on the calling thread. The
// rows last asked are kept, since which row starts which procedure does not
// change: the rows are asked again only for a procedure they do not hold
// (a right granted since), so a start costs the store one write, not a
// question per row.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BackgroundQueue.h"
#include "SuiteLibrary.h"

class TreeStarts {
  public:
    using Rows = std::function<std::vector<OfferedRow>()>;
    using Record = std::function<void(const std::string& key)>;

    // Its jobs use this: the queue is stopped before this goes.
    TreeStarts(BackgroundQueue& queue, Rows rows, Record record);

    // A menu started `entryPoint` (Windows-1252, as the journal names it).
    void started(std::string entryPoint);

  private:
    BackgroundQueue& queue_;
    Rows rows_;
    Record record_;
    std::vector<OfferedRow> known_;  // the queue's thread alone reads and writes it
};

// The key of the row that starts `entryPoint`; none when no row of these
// does (a menu's button may start a procedure that no row offers).
std::optional<std::string> keyOfStart(const std::vector<OfferedRow>& rows,
                                      std::string_view entryPoint);
