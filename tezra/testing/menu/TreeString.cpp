/*
 * Turns the menu's queue and a list snapshot into the shared row form that testsupport prints, and
 * fills a queue from the parsed notation, so tests can compare trees as text.
 */
#include "TreeString.h"

#include <cstring>
#include <vector>

namespace menutest {

std::string treeString(const MenuQueue& queue) {
    std::vector<testsupport::TreeRow> rows;
    for (int n = 1; n <= queue.count(); ++n) {
        const MenuEntry e = queue.row(n);
        rows.push_back({rt::toUtf8(e.TEXTO.trimmed()), e.LEVEL, n == queue.position()});
    }
    return testsupport::treeString(rows);
}

std::string treeString(const rt::ControlSnapshot& list) {
    std::vector<testsupport::TreeRow> rows;
    // selected counts from 1 and i from 0, so selected 1 marks rows[0] and 0 marks none.
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        rows.push_back({rt::toUtf8(list.rows[i].text), list.rows[i].level,
                        static_cast<int>(i) + 1 == list.selected});
    return testsupport::treeString(rows);
}

void fillQueue(MenuQueue& queue, std::string_view written) {
    queue.empty();
    int current = 0;
    for (const testsupport::TreeRow& r : testsupport::parseTree(written)) {
        MenuEntry& e = queue.buffer();
        // Zeroes the whole record first, so nothing left in the buffer reaches the new row.
        std::memset(static_cast<void*>(&e), 0, sizeof e);
        e.PROCEDIMIENTO.set("");
        e.ORDEN.set("");
        e.PROCESO.set("");
        e.MODULO.set("");
        e.TEXTO.set(rt::fromUtf8(r.caption));
        e.LEVEL = r.level;
        queue.append();
        if (r.current) current = queue.count();
    }
    // Loaded after the last append, once all rows exist; 0 means no row was marked.
    if (current) queue.load(current);
}

}  // namespace menutest
