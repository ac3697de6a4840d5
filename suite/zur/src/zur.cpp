// ZUR's entry points: its entry pair and the help procedures the menu starts.

#include "zur.h"

#include "runtime/Journal.h"
#include "suite/ProcedureWindow.h"

using suite::ProcedureWindow;
using suite::SuiteProcedure;

namespace {

// A null caller is shown and journalled as an empty name.
void showCaller(SuiteProcedure procedure, const char* caller) {
    ProcedureWindow(procedure,
                    ProcedureWindow::Argument{"caller", "Llamado desde", caller ? caller : ""})
        .run();
}

}  // namespace

extern "C" {

void ZUR_INIT(ErrorClass* errors, INIClass* ini) {
    rt::journal("ZUR_INIT", {{"errors", errors != nullptr}, {"ini", ini != nullptr}});
}

void ZUR_KILL() {
    rt::journal("ZUR_KILL");
}

void ZUR_BRWTHY(const char* caller) {
    showCaller(SuiteProcedure::ZurBrwThy, caller);
}
void ZUR_TREEAYUDA(const char* caller) {
    showCaller(SuiteProcedure::ZurTreeAyuda, caller);
}

}  // extern "C"
