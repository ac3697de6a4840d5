/*
 * Drives ProcedureWindow on the test's own thread against a headless backend that plays the user,
 * and checks what was shown, which events end the window and what was journalled. A scripted step
 * runs at each wait, so a step that did not run means the loop did not wait again.
 */
#include <gtest/gtest.h>

#include "runtime/HeadlessBackend.h"
#include "suite/ProcedureWindow.h"
#include "suite/testing/JournalFile.h"
#include "suite/testing/ScriptedProcedure.h"

namespace {

using suite::ProcedureWindow;
using suite::SuiteProcedure;
using suite::testing::Ending;
using suite::testing::JournalFile;
using suite::testing::runScripted;
using suite::testing::shownText;

TEST(ProcedureWindowTest, ShowsTitleNoArgumentsAndButton) {
    const auto run =
        runScripted([] { ProcedureWindow(SuiteProcedure::TpolConfig).run(); }, Ending::PressClose);
    EXPECT_EQ(run.seen.title, "Tpol:Config");
    EXPECT_EQ(shownText(run.seen, ProcedureWindow::kArguments), "Sin argumentos");
    EXPECT_EQ(shownText(run.seen, ProcedureWindow::kClose), "&Cerrar");
}

// The literal is split after \xF3 because the d that follows would otherwise be read as one more
// hex digit of the escape.
TEST(ProcedureWindowTest, ShowsItsArgumentBytesUnchanged) {
    // "Módulo" in Windows-1252, with a quote: shown as given.
    const std::string value =
        "M\xF3"
        "dulo \"x\"";
    const auto run = runScripted(
        [&] {
            ProcedureWindow(SuiteProcedure::ZurBrwThy,
                            ProcedureWindow::Argument{"caller", "Llamado desde", value})
                .run();
        },
        Ending::PressClose);
    EXPECT_EQ(shownText(run.seen, ProcedureWindow::kArguments), "Llamado desde: " + value);
}

TEST(ProcedureWindowTest, EndsOnItsButtonOrItsCloseAndNeverWaitsAgain) {
    for (const Ending ending : {Ending::PressClose, Ending::CloseWindow}) {
        SCOPED_TRACE(ending == Ending::PressClose ? "button" : "close");
        const auto run =
            runScripted([] { ProcedureWindow(SuiteProcedure::ComunGrbWad).run(); }, ending);
        EXPECT_FALSE(run.waitedAgain);
        EXPECT_EQ(run.opened, 1);
        EXPECT_EQ(run.closed, 1);
    }
}

TEST(ProcedureWindowTest, OtherEventsLeaveTheWindowOpen) {
    int waits = 0;
    rt::HeadlessBackend backend;
    backend.then([&](rt::HeadlessUser& user) {
        ++waits;
        // Each of these three events misses one of the loop's conditions: the first is accepted,
        // but on the text; the other two are of other kinds, the last one on the button itself.
        user.window().post(rt::Event::accepted(ProcedureWindow::kArguments));
        user.window().post(rt::Event::user(99999));
        user.window().post(rt::Event::newSelection(ProcedureWindow::kClose));
    });
    backend.then([&](rt::HeadlessUser& user) {
        ++waits;
        user.press(ProcedureWindow::kClose);
    });
    rt::setBackend(&backend);
    ProcedureWindow(SuiteProcedure::XotabBrwBat).run();
    // The backend is a local of this test, so it is taken out before the test ends.
    rt::setBackend(nullptr);
    // A count of one would mean that an event of the first step had ended the window.
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(backend.closed(), 1);
}

TEST(ProcedureWindowTest, JournalsTheEntryWithItsArguments) {
    JournalFile journal;
    ASSERT_TRUE(journal.opened());
    // Both runs write to the one journal opened above, so the comparison covers the order of the
    // lines too.
    runScripted([] { ProcedureWindow(SuiteProcedure::TpolRptStruc).run(); }, Ending::PressClose);
    runScripted(
        [] {
            ProcedureWindow(SuiteProcedure::ZurTreeAyuda,
                            ProcedureWindow::Argument{"caller", "Llamado desde", "Tezra:TreeApp"})
                .run();
        },
        Ending::PressClose);
    const std::vector<std::string> expected = {
        R"("entry":"TPOL_RPTSTRUC")",
        R"("entry":"ZUR_TREEAYUDA","caller":"Tezra:TreeApp")",
    };
    EXPECT_EQ(journal.entries(), expected);
}

}  // namespace
