// ZAFIRON's entry points: its entry pair and the procedure the menu starts.

#include "zafiron.h"

#include "runtime/Journal.h"
#include "suite/ProcedureWindow.h"

using suite::ProcedureWindow;
using suite::SuiteProcedure;

extern "C" {

void ZAFIRON_INIT(ErrorClass* errors, INIClass* ini) {
    rt::journal("ZAFIRON_INIT", {{"errors", errors != nullptr}, {"ini", ini != nullptr}});
}

void ZAFIRON_KILL() {
    rt::journal("ZAFIRON_KILL");
}

void COMUN_GRBWAD() {
    ProcedureWindow(SuiteProcedure::ComunGrbWad).run();
}

}  // extern "C"
