#pragma once

// The help document of a menu: an HTML page in UTF-8 with the module's title,
// the calling procedure and every row of the menu's entry queue, nested as
// the rows' levels give. A row's parent is the nearest earlier row of smaller
// depth; a jump of more than one level opens the lists in between. Rows that
// cannot be read are reported where they stand, and the page stays whole and
// well formed whatever the queue holds. Thread-safe: it only reads the queue,
// which the caller must not change meanwhile.

#include <string>
#include <string_view>

namespace rt {
class QueueBase;
}

namespace zur {

struct HelpDocument {
    std::string html;    // UTF-8
    int rows = 0;        // rows read from the queue
    int unreadable = 0;  // rows with a problem reported in the page
};

// `title` and `caller` are Windows-1252. A null queue, or one whose records
// are not of the menu layout, gives a page that says so and lists no row.
HelpDocument buildHelpDocument(std::string_view title, std::string_view caller,
                               const rt::QueueBase* entries);

}  // namespace zur
