// The exported menu procedure.

#include <memory>

#include "components/Globals.h"
#include "menutree/MenuEntry.h"
#include "tezra.h"
#include "treewindow/ProcedureData.h"
#include "treewindow/TreeMenuWindow.h"
#include "treewindow/layout/Controls.h"
#include "treewindow/layout/TreeWindowLayout.h"

// Builds the data, the window bound to it and the manager, runs the menu, and hands Run's result
// to the host as the global response.
extern "C" void TEZRA_TREEAPP() {
    auto data = std::make_unique<ProcedureData>();

    auto window = std::make_unique<rt::Window>(TreeWindowLayout());
    // Both lists show the same queue, so a change to QPRC concerns both.
    window->bindQueue(LIST1, data->QPRC, kCaptionWidth);
    window->bindQueue(LIST2, data->QPRC, kCaptionWidth);
    window->bindByte(LOC_EXACT, &data->loc_exact);
    window->bindText(LOC_FIND, data->loc_find.bytes, sizeof data->loc_find.bytes);
    data->window = window.get();

    auto manager = std::make_unique<TreeMenuWindow>(*data);
    components::setGlobalResponse(manager->Run());

    // The manager refers to data and the window is bound to its fields, so both go before data
    // does.
    manager.reset();
    window.reset();
    data->window = nullptr;
    data->KOBQUEUECMP.empty();
    data->KOBQUEUECTL.empty();
    data->QPRC.empty();
    data.reset();
}
