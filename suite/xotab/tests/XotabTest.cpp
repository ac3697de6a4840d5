/*
 * Runs XOTAB's two procedures and its entry pair through the same shared checks as its sibling
 * modules.
 */
#include <gtest/gtest.h>

#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "suite/testing/SiblingCases.h"
#include "xotab.h"

namespace {

using namespace suite::testing;

TEST(XotabTest, ProceduresShowTheirWindowAndJournalTheirEntry) {
    // Each row ties a function to its own title and journal entry, so swapped procedures would
    // fail.
    checkProcedures({
        {XOTAB_BRWVSV, "Xotab:BrwVsv", "Sin argumentos", R"("entry":"XOTAB_BRWVSV")"},
        {XOTAB_BRWBAT, "Xotab:BrwBat", "Sin argumentos", R"("entry":"XOTAB_BRWBAT")"},
    });
}

TEST(XotabTest, InitAndKillJournalTheirCall) {
    ErrorClass errors;
    INIClass ini;
    checkEntryPair("XOTAB", XOTAB_INIT, XOTAB_KILL, errors, ini);
}

}  // namespace
