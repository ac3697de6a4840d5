#pragma once

// ZUR_GENAYUDA's work: builds the help document of the lent queue, writes it
// where the setting says, journals what happened (and says a failure on the
// standard error), then shows the window that tells the person where the
// document went, and returns when that window closes. Runs on the caller's
// thread; the queue is only read, before the window opens.

#include <string_view>

namespace rt {
class QueueBase;
}

namespace zur {

// `title` and `caller` Windows-1252; `iniFolder` the help_dir that ZUR_INIT
// kept, empty for none.
void generateHelp(std::string_view title, std::string_view caller, const rt::QueueBase* entries,
                  std::string_view iniFolder);

}  // namespace zur
