// The exported menu procedure.

#include <memory>

#include "ProcedureData.h"
#include "TreeMenuWindow.h"
#include "TreeWindow.h"
#include "components/Globals.h"
#include "tezra.h"

extern "C" void TEZRA_TREEAPP() {
    auto data = std::make_unique<ProcedureData>();

    // The window must exist before Run, because Init opens it through data->window.
    auto window = CreateTreeWindow(*data);

    auto manager = std::make_unique<TreeMenuWindow>(*data);
    components::setGlobalResponse(manager->Run());

    // Teardown goes from user to used: the manager refers to the data, and the window's bindings
    // point into it.
    manager.reset();
    window.reset();
    data->window = nullptr;
    data->KOBQUEUECMP.empty();
    data->KOBQUEUECTL.empty();
    data->QPRC.empty();
    data.reset();
}
