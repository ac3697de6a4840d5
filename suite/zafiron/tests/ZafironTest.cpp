/*
 * Runs ZAFIRON's procedure and its entry pair through the suite's shared sibling checks, giving
 * the window title, shown text and journal fragment expected for COMUN_GRBWAD.
 */
#include <gtest/gtest.h>

#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "suite/testing/SiblingCases.h"
#include "zafiron.h"

namespace {

using namespace suite::testing;

TEST(ZafironTest, ProcedureShowsItsWindowAndJournalsItsEntry) {
    checkProcedures({
        {COMUN_GRBWAD, "Comun:GRBWAD", "Sin argumentos", R"("entry":"COMUN_GRBWAD")"},
    });
}

TEST(ZafironTest, InitAndKillJournalTheirCall) {
    ErrorClass errors;
    INIClass ini;
    checkEntryPair("ZAFIRON", ZAFIRON_INIT, ZAFIRON_KILL, errors, ini);
}

}  // namespace
