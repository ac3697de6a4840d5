/*
 * Runs the tree menu window against faked security answers and a headless screen, and checks what
 * it asks, shows, passes on and cleans up. Most tests set globals and fake answers, call runMenu
 * and inspect the first frame, the recorded security calls and the notifications. Others create a
 * TreeMenuWindow themselves and call Init, Run and Kill in that order, to see results that a full
 * run hides. Init takes over the global request and clears it, so a test that loops over cases
 * must set its globals again each time.
 */
#include <gtest/gtest.h>

#include "ControlSecurity.h"
#include "MenuRun.h"
#include "TreeMenuWindow.h"
#include "TreeString.h"
#include "classlib/ErrorClass.h"
#include "module/ModuleState.h"
#include "runtime/Thread.h"

namespace {

using menutest::Lines;
using menutest::securityCalls;
using menutest::setText;
using menutest::text;
using menutest::treeString;
using testsupport::tree;

// The tree list of the first frame, as a tree string.
const char* const kOpenedMenu = R"(
    -1 Politicas
    -2 Transacciones
    +3 Definicion de Politicas
    +3 Grabación de Tablas Genéricas
    -2 Informes
    +3 Estructuras de Archivos
    -2 Registro
    +3 De Archivos del Sistema
    +3 Base del Conocimiento
    +3 De Variables de Usuario
    +3 Compañias de Acceso
    -2 Ayuda
    +3 Registro
    +3 Buscar Ayuda sobre...
    +3 Generar Ayuda sobre...)";

// Gives the inherited run a name of its own for the tests of the whole window.
class TreeMenu : public menutest::MenuRun {
  protected:
    void runMenu() { run(); }
};

// The three globals start with values that differ from the expected ones, so each check shows a
// real change. A refusal still clears the request, reports a cancelled response and leaves the
// menu's name in KOB_PROCESO, but opens no window and sends no notification.
TEST_F(TreeMenu, ARefusedUserGetsNoWindowAndOnlyOneQuestion) {
    fakes::koblibAnswers().verify = 0;
    setText(KOB_PROCESO, "Tpol:Config");
    KVOR_SetByte(GlobalRequest, 2);
    KVOR_SetByte(GlobalResponse, 9);
    runMenu();
    EXPECT_EQ(securityCalls(), Lines{"O_VERIFI 'Tezra:TreeApp' 'APP         ' 'usuario'"});
    EXPECT_EQ(backend.opened(), 0);
    EXPECT_TRUE(backend.snapshots().empty());
    EXPECT_EQ(KVOR_GetByte(GlobalRequest), 0);
    EXPECT_EQ(KVOR_GetByte(GlobalResponse), response::kCancelled);
    EXPECT_EQ(text(KOB_PROCESO), "Tezra:TreeApp            ");
    EXPECT_TRUE(notifications().empty());
}

// Works on the manager directly, to look between Init and Kill. No rows have been built by then,
// and Kill must succeed after a refused Init, since it is Kill that clears the procedure name.
TEST_F(TreeMenu, ARefusalLeavesTheProcedureNameUntilKill) {
    fakes::koblibAnswers().verify = 0;
    makeData();
    TreeMenuWindow manager(*data);
    EXPECT_EQ(manager.Init(), level::kRefused);
    EXPECT_EQ(module::ActiveErrors()->ProcedureName(), "Tezra:TreeApp");
    EXPECT_EQ(data->QPRC.count(), 0);
    EXPECT_EQ(manager.Kill(), level::kGoOn);
    EXPECT_EQ(module::ActiveErrors()->ProcedureName(), "");
}

// An error from the base Init is returned as it is, before any global is touched or any security
// question asked. An error from the base Kill is returned likewise, and the procedure name then
// stays set.
TEST_F(TreeMenu, AFailingBaseInitChangesNothingAndAFailingBaseKillKeepsTheName) {
    setText(KOB_PROCESO, "Tpol:Config");
    KVOR_SetByte(GlobalRequest, 2);
    KVOR_SetByte(GlobalResponse, 7);
    makeData();
    TreeMenuWindow manager(*data);
    manager.FailInitForTesting(4);
    EXPECT_EQ(manager.Init(), 4);
    EXPECT_EQ(KVOR_GetByte(GlobalRequest), 2);
    EXPECT_EQ(KVOR_GetByte(GlobalResponse), 7);
    EXPECT_EQ(text(KOB_PROCESO), "Tpol:Config              ");
    EXPECT_TRUE(securityCalls().empty());

    manager.FailKillForTesting(4);
    EXPECT_EQ(manager.Kill(), 4);
    EXPECT_EQ(module::ActiveErrors()->ProcedureName(), "Tezra:TreeApp");
    // The failed Kill left the name in the module's error object, so the test clears it by hand
    // and does not pass it on to later tests.
    module::ActiveErrors()->SetProcedureName();
}

// Everything must be in place in the first frame, with no later redraw needed: title, row height,
// both lists and the collapsed tree. With the default answers no question about single controls is
// asked, and exactly one notification goes out, with code 1 and parameter 0.
TEST_F(TreeMenu, TheWindowOpensCollapsedWithEverythingInItsFirstFrame) {
    runMenu();
    const auto frame = firstFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title, "Politicas");
    EXPECT_FALSE(frame->hidden);
    EXPECT_EQ(frame->docked, rt::DockPosition::NotDocked);
    EXPECT_EQ(frame->properties.at(kListPropertyCode), 0);
    const auto* tree = frame->control(LIST1);
    EXPECT_EQ(tree->rowHeight, 10);
    EXPECT_EQ(tree->selected, 0);
    ASSERT_EQ(tree->rows.size(), 15u);
    EXPECT_EQ(tree->rows[0].level, -1);
    EXPECT_EQ(frame->control(LIST2)->rows.size(), 15u);
    EXPECT_EQ(securityCalls(), (Lines{"O_VERIFI 'Tezra:TreeApp' 'APP         ' 'usuario'",
                                      "LEERSPR 'Tezra:TreeApp' 'APP         '",
                                      "LEERSPR 'Tezra:TreeApp' 'APP         '"}));
    const auto notes = notifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, 1u);
    EXPECT_EQ(notes[0].parameter, 0);
    EXPECT_EQ(notes[0].from, rt::currentThread());
    EXPECT_EQ(text(KOB_PROCESO), "Tezra:TreeApp            ");
    EXPECT_EQ(KVOR_GetByte(GlobalResponse), response::kCancelled);
}

// A remembered name that belongs to a row selects it and opens the tree; an empty name, the menu's
// own name or a row missing from the reduced menu leaves it collapsed.
TEST_F(TreeMenu, TheRememberedProcedureOpensTheTreeExpandedAtItsRow) {
    struct Case {
        const char* proceso;
        std::string boton;
        int selected;
    } cases[] = {
        {"Tpol:Config", "", 8},
        {"", "", 0},
        {"Tezra:TreeApp", "", 0},
        {"tpol:config", std::string(33, ' ') + "S", 0},
    };
    for (const auto& c : cases) {
        // Must be set for each case, because running the menu overwrites it with the menu's own
        // name.
        setText(KOB_PROCESO, c.proceso);
        setText(GLO_BOTON, c.boton);
        backend.reset();
        runMenu();
        const auto* tree = firstFrame()->control(LIST1);
        EXPECT_EQ(tree->selected, c.selected) << c.proceso;
        EXPECT_EQ(tree->rows[0].level > 0, c.selected != 0) << c.proceso;
        if (c.selected) {
            // Selections count from 1 and the vector from 0, so selection 8 is rows[7].
            EXPECT_EQ(tree->rows[c.selected - 1].text, "De Archivos del Sistema");
        }
    }
}

// Only an S in either case at the very first character allows docking; in " S" it stands second
// and has no effect.
TEST_F(TreeMenu, DockingFollowsCharacterOneOfBoton) {
    for (const char* boton : {"S", "s", "N", " S"}) {
        setText(GLO_BOTON, boton);
        backend.reset();
        runMenu();
        const bool docks = boton[0] == 'S' || boton[0] == 's';
        EXPECT_EQ(firstFrame()->docked,
                  docks ? rt::DockPosition::Floating : rt::DockPosition::NotDocked)
            << boton;
        EXPECT_EQ(firstFrame()->dockable,
                  docks ? unsigned(rt::kDockLeft | rt::kDockTop | rt::kDockFloat) : 0u)
            << boton;
    }
}

// The four rights are added up in one byte, and the request passed on depends on whether the sum
// is zero. 255 + 1 wraps to 0 and gives kView, just as four zeros do; 1 + 1 + 1 + 1 = 4 gives
// kChange.
TEST_F(TreeMenu, TheRequestIsTakenAndClearedAndTheAccessSumWraps) {
    struct Case {
        std::uint8_t rights[4];
        std::uint8_t passedOn;
    } cases[] = {
        {{0, 0, 0, 0}, request::kView},
        {{255, 1, 0, 0}, request::kView},  // 256 wraps to 0
        {{0, 0, 1, 0}, request::kChange},
        {{1, 1, 1, 1}, request::kChange},
    };
    for (const auto& c : cases) {
        std::copy_n(c.rights, 4, fakes::koblibAnswers().rights);
        KVOR_SetByte(GlobalRequest, 2);
        makeData();
        // Each case needs fresh data and a new manager, with the global request set before Init,
        // which moves it into Request and leaves 0 behind.
        TreeMenuWindow manager(*data);
        ASSERT_EQ(manager.Init(), level::kGoOn);
        EXPECT_EQ(manager.Request, 2);
        EXPECT_EQ(KVOR_GetByte(GlobalRequest), 0);
        EXPECT_EQ(manager.FirstField, LIST1);
        // kChange is asked for every time, so a kView that comes out was put there by the rule on
        // the rights.
        manager.Run(1, request::kChange);
        EXPECT_EQ(manager.LastRunRequestForTesting(), c.passedOn) << int(c.rights[0]);
        manager.Kill();
    }
}

// The refusal of "ZUR:BRWTHY" counts only when the answer starts with "1". In the other cases it
// is never asked for and the full menu appears; " 1" is such a case, since its first character is
// a blank.
TEST_F(TreeMenu, TheProcedureSecurityAnswerDecidesWhetherTheHelpRowsAreFiltered) {
    const char* const withoutHelpRegistro = R"(
        -1 Politicas
        -2 Transacciones
        +3 Definicion de Politicas
        +3 Grabación de Tablas Genéricas
        -2 Informes
        +3 Estructuras de Archivos
        -2 Registro
        +3 De Archivos del Sistema
        +3 Base del Conocimiento
        +3 De Variables de Usuario
        +3 Compañias de Acceso
        -2 Ayuda
        +3 Buscar Ayuda sobre...
        +3 Generar Ayuda sobre...)";
    struct Case {
        const char* answer;  // LEERSPR's for the menu; only character 1 counts
        const char* menu;
    } cases[] = {
        {"1", withoutHelpRegistro}, {"10", withoutHelpRegistro}, {"0", kOpenedMenu},
        {"", kOpenedMenu},          {" 1", kOpenedMenu},
    };
    for (const auto& c : cases) {
        fakes::koblibAnswers().procedureSecurity = c.answer;
        // The same refusal is set in every case, so the answer alone decides between the two
        // menus.
        fakes::koblibAnswers().verifyFor["ZUR:BRWTHY"] = 0;
        backend.reset();
        runMenu();
        ASSERT_NE(firstFrame(), nullptr);
        EXPECT_EQ(treeString(*firstFrame()->control(LIST1)), tree(c.menu))
            << "[" << c.answer << "]";
    }
}

// Guards one name at a time and looks at all six controls, so a name tied to the wrong control
// shows up twice: one control hidden by mistake and one left visible.
TEST_F(TreeMenu, EachGuardedNameGuardsItsOwnControl) {
    struct Case {
        const char* name;
        int control;
    } cases[] = {
        {"?loc:find", LOC_FIND}, {"?Button7", BUTTON7}, {"?Button8", BUTTON8},
        {"?Button3", BUTTON3},   {"?Button4", BUTTON4},
    };
    for (const auto& c : cases) {
        fakes::koblibAnswers().procedureSecurity = "1";
        // Replaces the whole map, so the name guarded in the previous case is free again.
        fakes::koblibAnswers().controlSecurityFor = {{c.name, "1 "}};
        backend.reset();
        runMenu();
        const auto frame = firstFrame();
        ASSERT_NE(frame, nullptr);
        // LOC_EXACT is in the list although no name guards it; it must stay visible in every case.
        for (int control : {LOC_EXACT, LOC_FIND, BUTTON7, BUTTON8, BUTTON3, BUTTON4})
            EXPECT_EQ(frame->control(control)->hidden, control == c.control)
                << c.name << ": control " << control;
    }
}

// Notifications must reach thread 1 even when the menu runs elsewhere. The user expands the tree,
// starts row 8, which also hides the window, and then presses the hide button.
TEST_F(TreeMenu, AMenuOnAThreadOfItsOwnStillNotifiesThreadOne) {
    ASSERT_EQ(rt::currentThread(), 1) << "the test must run on thread 1";
    setText(KOB_OCULTAARBOL, "1");
    then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
    then([](rt::HeadlessUser& u) { u.acceptRow(LIST1, 8); });  // starts and hides
    then([](rt::HeadlessUser& u) {
        // The launch has hidden the window, so it is shown again before the next button is
        // pressed.
        u.window().setHidden(false);
        u.press(BUTTON3);
    });
    const rt::ThreadNumber menu = runOnAThreadOfItsOwn();
    ASSERT_GT(menu, 1);
    const auto notes = notifications();
    ASSERT_EQ(notes.size(), 3u) << "Init's, the launch's and the hide button's";
    const std::uint32_t codes[] = {1, 2, 2};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].code, codes[i]) << i;
        EXPECT_EQ(notes[i].from, menu) << i;
    }
    // The parameter is the number of the started thread, higher than the menu's because that
    // thread was created later. The hide button sends the same number again.
    EXPECT_GT(notes[1].parameter, menu);
    EXPECT_EQ(notes[2].parameter, notes[1].parameter);
}

// The first character says when the rule holds: "1" for both requests tried, "2" only for request
// 2. The second says what happens. Under "1", D in either case disables and anything else, even
// nothing, hides. Under "2", X disables and a blank does nothing. Further characters are ignored,
// so "1Dzz" acts like "1D".
TEST_F(TreeMenu, ControlSecurityFollowsTheRules) {
    struct Case {
        const char* answer;
        std::uint8_t request;
        bool hidden, disabled;
    } cases[] = {
        {"1D", 0, false, true},  {"1d", 0, false, true},  {"1 ", 0, true, false},
        {"1X", 2, true, false},  {"1", 0, true, false},   {"2X", 2, false, true},
        {"2 ", 2, false, false}, {"2X", 0, false, false}, {"0D", 2, false, false},
        {"", 2, false, false},   {" D", 0, false, false}, {"1Dzz", 0, false, true},
    };
    for (const auto& c : cases) {
        fakes::koblibAnswers().procedureSecurity = "1";
        fakes::koblibAnswers().controlSecurityFor["?Button7"] = c.answer;
        // Init clears the request, so it is set again before each run.
        KVOR_SetByte(GlobalRequest, c.request);
        backend.reset();
        runMenu();
        const auto frame = firstFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->control(BUTTON7)->hidden, c.hidden) << c.answer << "/" << int(c.request);
        EXPECT_EQ(frame->control(BUTTON7)->disabled, c.disabled)
            << c.answer << "/" << int(c.request);
        // Only "?Button7" has an answer, so the other guarded controls must be neither hidden nor
        // disabled.
        for (int other : {LOC_FIND, BUTTON8, BUTTON3, BUTTON4})
            EXPECT_FALSE(frame->control(other)->hidden || frame->control(other)->disabled);
    }
}

// With the answer "1", one question follows for each of the five guarded controls, in a fixed
// order. With an answer that does not begin with "1", those questions are left out.
TEST_F(TreeMenu, ControlSecurityAsksForEachControlOnlyWhenDefined) {
    fakes::koblibAnswers().procedureSecurity = "1";
    runMenu();
    const Lines calls = securityCalls();
    // The questions about the controls are the last ones of the run, so the tail of the log is
    // enough to check their order.
    const Lines leerscc(calls.end() - 5, calls.end());
    EXPECT_EQ(leerscc, (Lines{"LEERSCC 'G1  ' '?loc:find' 'Tezra:TreeApp' 'APP         ' -1",
                              "LEERSCC 'G1  ' '?Button7' 'Tezra:TreeApp' 'APP         ' -1",
                              "LEERSCC 'G1  ' '?Button8' 'Tezra:TreeApp' 'APP         ' -1",
                              "LEERSCC 'G1  ' '?Button3' 'Tezra:TreeApp' 'APP         ' -1",
                              "LEERSCC 'G1  ' '?Button4' 'Tezra:TreeApp' 'APP         ' -1"}));
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& l) { return l.rfind("LEERSPR", 0) == 0; }),
              2);

    // Calls ApplyControlSecurity by itself, so that only its own question is recorded: one here,
    // against two for a whole run.
    for (const char* off : {"0", "", " 1", "X"}) {
        fakes::reset();
        setText(KOB_APLICACION, "APP");
        fakes::koblibAnswers().procedureSecurity = off;
        makeData();
        ApplyControlSecurity(*data, 0);
        EXPECT_EQ(securityCalls(), Lines{"LEERSPR 'Tezra:TreeApp' 'APP         '"}) << off;
        // The queue of control names is filled even when the security is off.
        ASSERT_EQ(data->KOBQUEUECTL.count(), 5);
        const char* names[] = {"?loc:find", "?Button7", "?Button8", "?Button3", "?Button4"};
        for (int n = 1; n <= 5; ++n) {
            const auto row = data->KOBQUEUECTL.row(n).NOMBRECONTROL;
            // The names are padded with blanks to 41 characters: "?loc:find" has 9, so 32 blanks
            // follow.
            EXPECT_EQ(row.view(), (std::string(names[n - 1]) +
                                   std::string(41 - std::strlen(names[n - 1]), ' ')));
        }
    }
}

}  // namespace
