/*
 * Runs ZUR procedures through shared checks that compare a window's title and text, and the
 * journal entry, with the caller passed in; a null caller must show and journal as empty text.
 */
#include <gtest/gtest.h>

#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "suite/testing/SiblingCases.h"
#include "zur.h"

namespace {

using namespace suite::testing;

TEST(ZurTest, ProceduresShowTheCallerTheyWereGiven) {
    checkProcedures({
        {[] { ZUR_BRWTHY("Tezra:TreeApp"); }, "Zur:BrwTHY", "Llamado desde: Tezra:TreeApp",
         R"("entry":"ZUR_BRWTHY","caller":"Tezra:TreeApp")"},
        {[] { ZUR_TREEAYUDA("Tezra:TreeApp"); }, "Zur:TreeAyuda", "Llamado desde: Tezra:TreeApp",
         R"("entry":"ZUR_TREEAYUDA","caller":"Tezra:TreeApp")"},
        // Windows-1252 on the window, UTF-8 in the journal.
        {[] {
             // The literal is split because a hex escape takes in every hex digit after it, and
             // the d of "dulo" is one.
             ZUR_BRWTHY(
                 "M\xF3"
                 "dulo");
         },
         "Zur:BrwTHY",
         "Llamado desde: M\xF3"
         "dulo",
         "\"entry\":\"ZUR_BRWTHY\",\"caller\":\"M\xC3\xB3"
         "dulo\""},
        {[] { ZUR_TREEAYUDA(nullptr); }, "Zur:TreeAyuda",
         "Llamado desde: ", R"("entry":"ZUR_TREEAYUDA","caller":"")"},
    });
}

TEST(ZurTest, InitAndKillJournalTheirCall) {
    ErrorClass errors;
    INIClass ini;
    checkEntryPair("ZUR", ZUR_INIT, ZUR_KILL, errors, ini);
}

}  // namespace
