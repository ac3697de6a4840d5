#include "Search.h"

#include <string>

#include "CaptionSearch.h"
#include "ProcedureData.h"
#include "runtime/Event.h"
#include "runtime/MessageBox.h"
#include "runtime/SearchFold.h"
#include "tezra_protocol.h"

void SearchTree(ProcedureData& data) {
    rt::Window& window = *data.window;
    const int first = data.searchFromFirstRow ? 1 : window.selected(LIST1) + 1;
    data.searchFromFirstRow = false;
    const bool exact = data.loc_exact != 0;
    // Trailing blanks go on both sides; leading ones stay.
    const std::string find = rt::searchFold(data.loc_find.trimmed());
    const menu::CaptionFound found = menu::findCaption(data.QPRC, first, find, exact);
    // Only the last row examined ends in the buffer, as loading each in turn
    // would leave it.
    if (found.examined) data.QPRC.load(found.examined);
    if (const int match = found.match) {
        // A one-row list brings the selected row to the top of what shows.
        window.setControlHeight(LIST1, 1);
        window.select(LIST1, match);
        window.setControlHeight(LIST1, window.height() - window.controlY(LIST1) - 1);
        window.post(rt::Event::newSelection(LIST1));
        return;
    }

    const std::string text = "'" + std::string(data.loc_find.trimmed()) +
                             "' not found.\r\n\r\nContinue search from beginning?";
    if (rt::messageBox(&window, text, "Search results", rt::Icon::Question,
                       rt::kButtonYes | rt::kButtonNo, rt::kButtonNone, 0) == rt::kButtonYes) {
        window.select(LIST1, 1);
        data.searchFromFirstRow = true;
        window.post(rt::Event::accepted(LOC_FIND));
    }
}
