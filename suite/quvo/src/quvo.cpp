// QUVO's entry points: its entry pair and the procedures the menu starts.

#include "quvo.h"

#include "runtime/Journal.h"
#include "suite/InitJournal.h"
#include "suite/ProcedureWindow.h"

using suite::ProcedureWindow;
using suite::SuiteProcedure;

extern "C" {

void QUVO_INIT(ErrorClass* errors, INIClass* ini) {
    suite::journalInit("QUVO_INIT", errors, ini);
}

void QUVO_KILL() {
    rt::journal("QUVO_KILL");
}

void TPOL_BRWPLT() {
    ProcedureWindow(SuiteProcedure::TpolBrwPlt).run();
}
void TPOL_CONFIG() {
    ProcedureWindow(SuiteProcedure::TpolConfig).run();
}
void TPOL_RPTSTRUC() {
    ProcedureWindow(SuiteProcedure::TpolRptStruc).run();
}
void QUV_WINMNUCATLOGA() {
    ProcedureWindow(SuiteProcedure::QuvWinMnuCatloga).run();
}

}  // extern "C"
