// ZAFIRON's entry points: its entry pair and the procedure the menu starts.

#include "zafiron.h"

#include "runtime/Journal.h"
#include "suite/InitJournal.h"
#include "suite/ProcedureWindow.h"

using suite::ProcedureWindow;
using suite::SuiteProcedure;

extern "C" {

void ZAFIRON_INIT(ErrorClass* errors, INIClass* ini) {
    suite::journalInit("ZAFIRON_INIT", errors, ini);
}

void ZAFIRON_KILL() {
    rt::journal("ZAFIRON_KILL");
}

void COMUN_GRBWAD() {
    ProcedureWindow(SuiteProcedure::ComunGrbWad).run();
}

}  // extern "C"
