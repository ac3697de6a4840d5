/*
 * Builds the menu's row queue in memory and checks its contents, its byte layout and the passes
 * that open and close the tree, without running the window's event loop. Most tests call build,
 * which sets GLO_BOTON, creates fresh data and fills the queue; others fill it from a short tree
 * string instead. Depth and state share one number, LEVEL: its size is the depth, and a minus sign
 * marks a collapsed folder. The passes rewrite those signs in place, so a test must collapse or
 * expand the tree before checking what the next step does to it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MenuFixture.h"
#include "MenuTree.h"
#include "TreeString.h"

namespace {

using menutest::fillQueue;
using menutest::MenuFixture;
using menutest::treeString;
using testsupport::tree;
using Rows = std::vector<std::string>;

// The captions in queue order, which the tests number from 1. The accented letters are written as
// single bytes, such as F3 in row 4, because that is how the queue stores them.
const Rows kFullMenu = {"Politicas",
                        "Transacciones",
                        "Definicion de Politicas",
                        "Grabaci\xF3n de Tablas Gen\xE9ricas",
                        "Informes",
                        "Estructuras de Archivos",
                        "Registro",
                        "De Archivos del Sistema",
                        "Base del Conocimiento",
                        "De Variables de Usuario",
                        "Compa\xF1ias de Acceso",
                        "Ayuda",
                        "Registro",
                        "Buscar Ayuda sobre...",
                        "Generar Ayuda sobre..."};

// Adds to the fixture a single way to fill the queue for a chosen GLO_BOTON and filter setting.
class MenuTree : public MenuFixture {
  protected:
    // The procedure security character is put straight into the data, so no question is asked for
    // it. '1' turns on the filter of the help rows, and the default blank leaves it off. Both
    // settings must be in place before BuildMenuTree reads them.
    void build(std::string_view boton = "", char procedureSecurity = ' ') {
        menutest::setText(GLO_BOTON, boton);
        makeData();
        data->procedureSecurity.set(std::string(1, procedureSecurity));
        BuildMenuTree(*data);
    }
    // The 33 blanks put the given character at position 34.
    static std::string botonWithReduced(char c) { return std::string(33, ' ') + c; }
};

// Straight after building, only row 1 carries a minus sign; the other folders are still positive
// until CollapseAll runs.
TEST_F(MenuTree, TheFullMenuRowByRow) {
    build();
    struct Row {
        const char* key;
        const char* process;
        const char* branch;
        int level;
    } rows[] = {
        {"?POLITICAS", "Mpol", "Politicas", -1},
        {"?TRANSACCIONESITEM1", "Mpol", "Politicas", 2},
        {"TPOL:BRWPLT", "Mpol", "Politicas", 3},
        {"COMUN:GRBWAD", "Mpol", "Politicas", 3},
        {"?INFORMES", "Mpol", "Politicas", 2},
        {"TPOL:RPTSTRUC", "Mpol", "Politicas", 3},
        {"?CONFIGURACIN", "Mpol", "Politicas", 2},
        {"TPOL:CONFIG", "Mpol", "Politicas", 3},
        {"QUV:WINMNUCATLOGA", "Mpol", "Politicas", 3},
        {"XOTAB:BRWVSV", "Mpol", "Politicas", 3},
        {"KOB070", "Mpol", "Politicas", 3},
        {"AYUDASDELSISTEMA", "MO", "Ayuda", 2},
        {"ZUR:BRWTHY", "MO", "Ayuda", 3},
        {"ZUR:TREEAYUDA", "MO", "Ayuda", 3},
        {"ZUR:GENAYUDA", "MO", "Ayuda", 3},
    };
    ASSERT_EQ(captions(), kFullMenu);
    for (int n = 1; n <= 15; ++n) {
        const MenuEntry e = data->QPRC.row(n);
        const auto& want = rows[n - 1];
        // Three digits and the terminating zero fill the four characters; row 7 gives "007".
        char orden[4];
        std::snprintf(orden, sizeof orden, "%03d", n);
        EXPECT_EQ(e.PROCEDIMIENTO.trimmed(), want.key) << n;
        EXPECT_EQ(e.PROCESO.trimmed(), want.process) << n;
        EXPECT_EQ(e.MODULO.trimmed(), want.branch) << n;
        EXPECT_EQ(+e.LEVEL, want.level) << n;
        EXPECT_EQ(e.ORDEN.view(), orden) << n;
        EXPECT_EQ(+e.NORMALFG, 0) << n;
        EXPECT_EQ(+e.NORMALBG, -1) << n;
        EXPECT_EQ(+e.SELECTEDFG, 0xFFFFFF) << n;
        EXPECT_EQ(+e.SELECTEDBG, 0x2FAAFB) << n;
        EXPECT_EQ(+e.ICONO, 0) << n;
        EXPECT_EQ(+e.BOTON, 0) << n;
    }
    EXPECT_TRUE(menutest::securityCalls().empty());  // the filter is off
}

// Either case of the letter S at character 34 shortens the menu to seven rows; a missing character
// counts as blank and gives the full menu.
TEST_F(MenuTree, TheReducedMenuFollowsCharacter34) {
    const Rows reduced = {"Politicas",
                          "Transacciones",
                          "Grabaci\xF3n de Tablas Gen\xE9ricas",
                          "Ayuda",
                          "Registro",
                          "Buscar Ayuda sobre...",
                          "Generar Ayuda sobre..."};
    struct Case {
        std::string boton;
        const Rows& rows;
    } cases[] = {
        {botonWithReduced('S'), reduced},
        {botonWithReduced('s'), reduced},
        {botonWithReduced('N'), kFullMenu},
        {botonWithReduced(' '), kFullMenu},
        {std::string(33, 'S'), kFullMenu},  // shorter than 34: blank there
        {"S", kFullMenu},                   // character 1 is docking, not this
    };
    for (const auto& c : cases) {
        build(c.boton);
        EXPECT_EQ(captions(), c.rows) << "[" << c.boton << "]";
    }
    // "Ayuda" is row 12 of the full menu and row 4 here, and its ORDEN must be "004" rather than
    // "012".
    build(botonWithReduced('S'));
    EXPECT_EQ(data->QPRC.row(4).ORDEN.view(), "004");  // numbered after the cut
    EXPECT_EQ(data->QPRC.row(4).PROCEDIMIENTO.trimmed(), "AYUDASDELSISTEMA");
}

// Refusing everything shows which rows are asked about at all: the four help rows and no others.
// That leaves 15 - 4 = 11 rows in the full menu and 7 - 4 = 3 in the reduced one.
TEST_F(MenuTree, TheFilterAsksForEachHelpRowInOrder) {
    fakes::koblibAnswers().verify = 0;
    build("", '1');
    EXPECT_EQ(menutest::securityCalls(),
              (Rows{"O_VERIFI 'AYUDASDELSISTEMA' 'APP         ' 'usuario'",
                    "O_VERIFI 'ZUR:BRWTHY' 'APP         ' 'usuario'",
                    "O_VERIFI 'ZUR:TREEAYUDA' 'APP         ' 'usuario'",
                    "O_VERIFI 'ZUR:GENAYUDA' 'APP         ' 'usuario'"}));
    EXPECT_EQ(data->QPRC.count(), 11);
    build(botonWithReduced('S'), '1');
    EXPECT_EQ(captions(),
              (Rows{"Politicas", "Transacciones", "Grabaci\xF3n de Tablas Gen\xE9ricas"}));
}

// Every row is judged by its own key, with no regard to its folder. Levels are not adjusted
// afterwards, so a leaf whose folder has gone hangs under whichever folder now comes before it.
TEST_F(MenuTree, ARefusedFolderKeepsItsLeavesAndRefusedLeavesKeepTheFolder) {
    fakes::koblibAnswers().verifyFor["AYUDASDELSISTEMA"] = 0;
    build("", '1');
    ASSERT_EQ(data->QPRC.count(), 14);
    EXPECT_EQ(data->QPRC.row(12).TEXTO.trimmed(), "Registro");
    EXPECT_EQ(+data->QPRC.row(12).LEVEL, 3);  // now under the folder "Registro" of row 7

    // Assigning a whole new map also drops the earlier refusal of the folder, which therefore
    // returns as row 12 with its three leaves gone: 15 - 3 = 12.
    fakes::koblibAnswers().verifyFor = {
        {"ZUR:BRWTHY", 0}, {"ZUR:TREEAYUDA", 0}, {"ZUR:GENAYUDA", 0}};
    build("", '1');
    ASSERT_EQ(data->QPRC.count(), 12);
    EXPECT_EQ(data->QPRC.row(12).TEXTO.trimmed(), "Ayuda");
    CollapseAll(*data);
    EXPECT_GT(+data->QPRC.row(12).LEVEL, 0);  // the last row is never collapsed
}

// Fixes the record layout at its exact offsets, with row 4 as the sample. The caption fills bytes
// 0 to 99 padded with blanks, numbers follow from 100, the three digits of ORDEN start at 125, the
// key takes 128 to 382, and the last two texts start at 383 and 413. Moving or resizing a field
// breaks this test.
TEST_F(MenuTree, OneRecordByteForByte) {
    build();
    const std::byte* raw = data->QPRC.rowBytes(4);
    const auto* b = reinterpret_cast<const unsigned char*>(raw);
    std::string caption = "Grabaci\xF3n de Tablas Gen\xE9ricas";
    EXPECT_EQ(std::memcmp(b, caption.data(), caption.size()), 0);
    // "Grabaci" takes bytes 0 to 6, so the accented letter is byte 7 and must occupy that one byte
    // only.
    EXPECT_EQ(b[7], 0xF3);
    EXPECT_EQ(b[caption.size()], ' ');
    EXPECT_EQ(b[99], ' ');
    // Copies the four bytes out instead of casting the pointer, so the read depends neither on
    // alignment nor on the type stored there.
    auto int32At = [&](int offset) {
        std::int32_t v;
        std::memcpy(&v, b + offset, 4);
        return v;
    };
    EXPECT_EQ(int32At(100), 0);
    EXPECT_EQ(int32At(104), -1);
    EXPECT_EQ(int32At(108), 0xFFFFFF);
    EXPECT_EQ(int32At(112), 0x2FAAFB);
    EXPECT_EQ(b[112], 0xFB);  // little-endian: red first
    EXPECT_EQ(int32At(116), 0);
    EXPECT_EQ(int32At(120), 3);
    EXPECT_EQ(b[124], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 125), 3), "004");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 128), 13), "COMUN:GRBWAD ");
    EXPECT_EQ(b[382], ' ');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 383), 5), "Mpol ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 413), 10), "Politicas ");
    EXPECT_EQ(b[442], ' ');
}

// Each folder gets its minus sign from the depths alone, so collapsing a fresh, a collapsed or an
// expanded queue ends in the same levels.
TEST_F(MenuTree, CollapseAllDependsOnlyOnTheDepths) {
    build();
    const std::vector<int> collapsed = {-1, -2, 3, 3, -2, 3, -2, 3, 3, 3, 3, -2, 3, 3, 3};
    CollapseAll(*data);
    EXPECT_EQ(levels(), collapsed);
    EXPECT_EQ(data->currentRow, 1);
    EXPECT_EQ(data->QPRC.position(), 1);
    CollapseAll(*data);
    EXPECT_EQ(levels(), collapsed);
    ExpandAll(*data);
    EXPECT_EQ(levels(), (std::vector<int>{1, 2, 3, 3, 2, 3, 2, 3, 3, 3, 3, 2, 3, 3, 3}));
    // Moves away from row 1 first; otherwise the check that the pass returns there would prove
    // nothing.
    data->currentRow = 9;
    data->QPRC.load(9);
    CollapseAll(*data);  // from fully expanded: the same signs
    EXPECT_EQ(levels(), collapsed);
    EXPECT_EQ(data->currentRow, 1);
    EXPECT_EQ(window->selected(LIST1), 0);  // neither pass selects
}

// Checks the helper that other tests rely on. Blank lines and outer blanks are ignored, ">" marks
// the current row, and "+3" alone is a row with an empty caption. The accented letter is one byte
// in the queue and is turned back when the string is read out.
TEST_F(MenuTree, AQueueFilledFromATreeStringReadsBackAsIt) {
    makeData();
    fillQueue(data->QPRC, "\n  -1 A\n  >+12 Bé  \n+3\n");
    EXPECT_EQ(levels(), (std::vector<int>{-1, 12, 3}));
    EXPECT_EQ(captions(), (Rows{"A", "B\xE9", ""}));
    EXPECT_EQ(data->QPRC.position(), 2);
    EXPECT_EQ(treeString(data->QPRC), "-1 A\n>+12 Bé\n+3");
}

TEST_F(MenuTree, BothPassesSignEveryRowAndMakeRowOneCurrent) {
    // The third case traced: A at depth 3 is followed by depth 1, so +3; B is followed by its
    // equal, so +1; C is followed by depth 2, so -1; D is last, so +2.
    struct Case {
        void (*pass)(ProcedureData&);
        const char* before;
        const char* after;
    } cases[] = {
        // A row is collapsed exactly when the next one is deeper; the last
        // row never is, whatever it was.
        {CollapseAll, "-1 A\n-2 B\n>-2 C", ">-1 A\n+2 B\n+2 C"},
        {CollapseAll, "+1 A\n+2 B\n>+3 C\n+1 D", ">-1 A\n-2 B\n+3 C\n+1 D"},
        {CollapseAll, "-3 A\n-1 B\n+1 C\n>-2 D", ">+3 A\n+1 B\n-1 C\n+2 D"},
        {ExpandAll, "-1 A\n-2 B\n>+3 C\n-1 D", ">+1 A\n+2 B\n+3 C\n+1 D"},
    };
    for (const auto& c : cases) {
        makeData();
        fillQueue(data->QPRC, c.before);
        // Starts both positions at the row marked ">", so that ending on row 1 is the work of the
        // pass.
        data->currentRow = data->QPRC.position();
        c.pass(*data);
        EXPECT_EQ(treeString(data->QPRC), tree(c.after)) << c.before;
        EXPECT_EQ(data->currentRow, 1) << c.before;
    }
}

// The row asked for is loaded into the buffer, selected and given the focus, while currentRow
// keeps its old value: 9 is selected and 5 remains current.
TEST_F(MenuTree, ExpandAllAndSelectLeavesTheCurrentRow) {
    build();
    CollapseAll(*data);
    data->currentRow = 5;
    ExpandAllAndSelect(*data, 9);
    EXPECT_EQ(data->currentRow, 5);
    EXPECT_EQ(data->QPRC.buffer().TEXTO.trimmed(), "Base del Conocimiento");
    EXPECT_EQ(window->selected(LIST1), 9);
    EXPECT_EQ(window->focus(), LIST1);
    for (int l : levels()) EXPECT_GT(l, 0);
}

// Keys are compared without regard to case or trailing blanks. The reduced menu has no
// "TPOL:CONFIG" row, so the same name finds nothing there.
TEST_F(MenuTree, TheRememberedProcedureOpensTheTreeAtItsRow) {
    struct Case {
        std::string boton, remembered;
        int selected;
    } cases[] = {
        {"", "Tpol:Config", 8},
        {"", "tpol:config", 8},
        {"", "TPOL:CONFIG   ", 8},
        {"", " Tpol:Config", 0},  // a leading blank matches nothing
        {"", "Tezra:TreeApp", 0},
        {"", "", 0},
        {botonWithReduced('S'), "tpol:config", 0},
        {"", "?POLITICAS", 1},  // a folder key is a key too
    };
    for (const auto& c : cases) {
        build(c.boton);
        // With the tree collapsed beforehand, the sign of row 1 tells whether it was opened: a
        // match expands it, and a miss leaves it collapsed with nothing selected.
        CollapseAll(*data);
        data->rememberedProcedure.set(c.remembered);
        SelectRememberedProcedure(*data);
        EXPECT_EQ(window->selected(LIST1), c.selected) << c.remembered;
        EXPECT_EQ(data->QPRC.row(1).LEVEL > 0, c.selected != 0) << c.remembered;
    }
}

}  // namespace
