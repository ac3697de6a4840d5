/*
 * Builds the window from its layout and binds its controls directly to the call's data, which must
 * therefore outlive the window; data.window only borrows it.
 */
#include "TreeWindow.h"

#include "ProcedureData.h"
#include "TreeWindowLayout.h"
#include "tezra_protocol.h"

std::unique_ptr<rt::Window> CreateTreeWindow(ProcedureData& data) {
    auto window = std::make_unique<rt::Window>(TreeWindowLayout());
    window->bindQueue(LIST1, data.QPRC, kCaptionWidth);
    window->bindQueue(LIST2, data.QPRC, kCaptionWidth);
    window->bindByte(LOC_EXACT, &data.loc_exact);
    window->bindText(LOC_FIND, data.loc_find.bytes, sizeof data.loc_find.bytes);
    data.window = window.get();
    return window;
}
