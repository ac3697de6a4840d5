// XOTAB's entry points: its entry pair and the procedures the menu starts.

#include "xotab.h"

#include "runtime/Journal.h"
#include "suite/InitJournal.h"
#include "suite/ProcedureWindow.h"

using suite::ProcedureWindow;
using suite::SuiteProcedure;

extern "C" {

void XOTAB_INIT(ErrorClass* errors, INIClass* ini) {
    suite::journalInit("XOTAB_INIT", errors, ini);
}

void XOTAB_KILL() {
    rt::journal("XOTAB_KILL");
}

void XOTAB_BRWVSV() {
    ProcedureWindow(SuiteProcedure::XotabBrwVsv).run();
}
void XOTAB_BRWBAT() {
    ProcedureWindow(SuiteProcedure::XotabBrwBat).run();
}

}  // extern "C"
