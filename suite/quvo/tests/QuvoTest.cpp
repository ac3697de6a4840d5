/*
 * Hands QUVO's entry points to the shared sibling checks, with the title, argument text and
 * journal entry expected of each procedure.
 */
#include <gtest/gtest.h>

#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "quvo.h"
#include "suite/testing/SiblingCases.h"

namespace {

using namespace suite::testing;

TEST(QuvoTest, ProceduresShowTheirWindowAndJournalTheirEntry) {
    checkProcedures({
        {TPOL_BRWPLT, "Tpol:BrwPLT", "Sin argumentos", R"("entry":"TPOL_BRWPLT")"},
        {TPOL_CONFIG, "Tpol:Config", "Sin argumentos", R"("entry":"TPOL_CONFIG")"},
        {TPOL_RPTSTRUC, "Tpol:Rptstruc", "Sin argumentos", R"("entry":"TPOL_RPTSTRUC")"},
        {QUV_WINMNUCATLOGA, "Quv:WinMnuCatloga", "Sin argumentos",
         R"("entry":"QUV_WINMNUCATLOGA")"},
    });
}

TEST(QuvoTest, InitAndKillJournalTheirCall) {
    ErrorClass errors;
    INIClass ini;
    // Real managers are passed, not null; QUVO_INIT itself only hands them on to the journal.
    checkEntryPair("QUVO", QUVO_INIT, QUVO_KILL, errors, ini);
}

}  // namespace
