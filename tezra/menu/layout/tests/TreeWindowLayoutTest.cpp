/*
 * Compares the value TreeWindowLayout() returns with tables written out by hand. Position and
 * identity are checked in tab order against kPlaced, and the remaining attributes are looked up by
 * control number in kAttributes. The two list formats are also run through rt::parseListFormat, so
 * that their meaning is checked as well as their spelling. Each test builds its own layout, so the
 * tests share only constant tables and can run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TreeWindowLayout.h"
#include "runtime/Layout.h"
#include "runtime/Text.h"
#include "tezra_protocol.h"

namespace {

using K = rt::ControlKind;
// Short name for the table below, where the check box leaves both its width and height to the
// runtime's default.
constexpr int D = rt::kDefaultSize;

// The controls in tab order, as the window's description gives them.
struct Placed {
    int number;
    const char* name;
    K kind;
    // Number of the enclosing control, 0 when there is none: the buttons on the tab say 3, and the
    // tab itself says 2 for the sheet.
    int parent;
    int x, y, width, height;
    const char* text;
};
// Row order matters: row i is compared with the layout's control i, so a new control has to be
// inserted at its tab position.
const Placed kPlaced[] = {
    {1, "?LIST1", K::TreeList, 0, 4, 73, 192, 247, ""},
    {2, "?SHEET1", K::Sheet, 0, 4, 4, 192, 55, ""},
    {3, "?TAB1", K::Tab, 2, 4, 4, 192, 55, ""},
    {4, "?LIST2", K::DropList, 3, 21, 19, 153, 10, ""},
    {5, "?LOC:EXACT", K::CheckBox, 3, 178, 19, D, D, "Exactamente"},
    {6, "?LOC:FIND", K::Entry, 3, 7, 19, 10, 10, ""},
    {7, "?BUTTON7", K::Button, 3, 73, 36, 53, 17, "&Expandir Todo"},
    {8, "?BUTTON8", K::Button, 3, 6, 33, 53, 17, "Contraer Todo"},
    {9, "?BUTTON3", K::Button, 3, 140, 36, 53, 17, ""},
    {10, "?BUTTON4", K::Button, 0, 3, 60, 193, 14, "&Definidos Por Usuario"},
};

// Everything else a control carries; a control not listed carries nothing.
struct Attributes {
    // The defaults are expectations too: a member left out of a row must be empty in the layout.
    // Rows must name members in the order declared here, as designated initializers require.
    int number;
    const char* tip = "";
    const char* message = "";
    rt::Font font = {};
    rt::Colour background = rt::kNoColour;
    const char* cursor = "";
    const char* icon = "";
    rt::IconPlacement placement = rt::IconPlacement::None;
    const char* format = "";
    int dropRows = 0;
    const char* picture = "";
    const char* accessibleName = "";  // UTF-8
    const char* accessibleDescription = "";
};
constexpr rt::Colour kWhite = 0xFFFFFF;
// BUTTON4 has no row, so the test demands the defaults for all of its attributes.
const Attributes kAttributes[] = {
    {.number = LIST1,
     .font = {"Arial", 8, true, rt::kNoColour},
     .background = kWhite,
     .cursor = "mano.cur",
     .format = "88L(2)*ITQ'Nombre del Procedimiento'"},
    {.number = SHEET1,
     .accessibleName = "Búsqueda",
     .accessibleDescription = "Búsqueda y botones del árbol"},
    {.number = TAB1,
     .accessibleName = "Buscar",
     .accessibleDescription = "Buscar en el árbol y abrirlo o cerrarlo"},
    {.number = LIST2,
     .background = kWhite,
     .format = "400L(2)|M@s100@",
     .dropRows = 35,
     .accessibleName = "Lista de procedimientos",
     .accessibleDescription = "Elige cualquier fila del menú y la muestra en el árbol"},
    {.number = LOC_EXACT, .tip = "Buscar Exactamente"},
    {.number = LOC_FIND,
     .tip = "Buscar",
     .message = "Buscar",
     .background = kWhite,
     .picture = "s255"},
    {.number = BUTTON7, .icon = "expandir.ico", .placement = rt::IconPlacement::BesideText},
    {.number = BUTTON8, .icon = "contraer.ico", .placement = rt::IconPlacement::BesideText},
    {.number = BUTTON3,
     .icon = "subir1.ico",
     .placement = rt::IconPlacement::Alone,
     .accessibleName = "Ocultar menú",
     .accessibleDescription = "Oculta la ventana del menú y avisa a la aplicación"},
};

// The result points into `layout`, so the caller must keep the layout in a variable while using
// it; a temporary would leave the pointer dangling. Gives null when no control has the number.
const rt::ControlLayout* find(const rt::WindowLayout& layout, int number) {
    for (const auto& c : layout.controls)
        if (c.number == number) return &c;
    return nullptr;
}

TEST(TreeWindowLayout, WindowAttributes) {
    const auto w = TreeWindowLayout();
    EXPECT_EQ(w.width, 199);
    EXPECT_EQ(w.height, 324);
    EXPECT_EQ(w.font.face, "MS Sans Serif");
    EXPECT_EQ(w.font.points, 8);
    EXPECT_FALSE(w.font.bold);
    EXPECT_EQ(w.font.colour, rt::kNoColour);
    // Blue is in the high byte and red in the low one: 0xE3 is 227, 0xDE is 222 and 0xC8 is 200.
    EXPECT_EQ(w.background, 0xE3DEC8);  // red 200, green 222, blue 227
    EXPECT_EQ(w.icon, "");              // the standard application icon
    // Init gives the title and the docking; the layout has neither.
    EXPECT_EQ(w.title, "");
    EXPECT_EQ(w.dockable, rt::kDockNone);
    EXPECT_EQ(w.docked, rt::DockPosition::NotDocked);
    EXPECT_FALSE(w.hidden);
    // A panel of the frame: a person may enlarge it, only the tree growing,
    // and Escape leaves it up.
    EXPECT_TRUE(w.resizable);
    EXPECT_FALSE(w.closesOnEscape);
    // Comparing the two conditions checks both directions: LIST1 must grow, and no other control
    // may.
    for (const auto& c : w.controls) EXPECT_EQ(c.growsWithWindow, c.number == LIST1) << c.name;
}

TEST(TreeWindowLayout, ControlsInTabOrderWithTheirPlaces) {
    const auto w = TreeWindowLayout();
    // An assertion, not an expectation, because the loop indexes kPlaced by the layout's count and
    // would run past its end if the layout had more controls.
    ASSERT_EQ(w.controls.size(), std::size(kPlaced));
    for (std::size_t i = 0; i < w.controls.size(); ++i) {
        const auto& c = w.controls[i];
        const auto& e = kPlaced[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.number, e.number);
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.parent, e.parent);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.width, e.width);
        EXPECT_EQ(c.height, e.height);
        EXPECT_EQ(c.text, e.text);
        EXPECT_FALSE(c.hidden);
        EXPECT_FALSE(c.disabled);
    }
}

TEST(TreeWindowLayout, ConstantsNameTheLayoutsControls) {
    // The names run 7, 8, 3, 4 but the numbers 7 to 10.
    const struct {
        int constant;
        const char* name;
    } cases[] = {
        {LIST1, "?LIST1"},     {SHEET1, "?SHEET1"},       {TAB1, "?TAB1"},
        {LIST2, "?LIST2"},     {LOC_EXACT, "?LOC:EXACT"}, {LOC_FIND, "?LOC:FIND"},
        {BUTTON7, "?BUTTON7"}, {BUTTON8, "?BUTTON8"},     {BUTTON3, "?BUTTON3"},
        {BUTTON4, "?BUTTON4"},
    };
    const auto w = TreeWindowLayout();
    for (const auto& c : cases) {
        const auto* control = find(w, c.constant);
        // Stops the test before a null pointer is used in the next check.
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->name, c.name);
    }
    // The loop only ties the constants to the layout, and would still pass if both were renumbered
    // together. These literals fix the values themselves.
    EXPECT_EQ(BUTTON3, 9);
    EXPECT_EQ(BUTTON4, 10);
}

TEST(TreeWindowLayout, OtherAttributesOfEachControl) {
    const auto w = TreeWindowLayout();
    for (const auto& c : w.controls) {
        SCOPED_TRACE(c.name);
        // Starts from the defaults, and a matching row then replaces the whole value. A control
        // without a row is therefore still checked, against empty attributes.
        Attributes e{.number = c.number};
        for (const auto& a : kAttributes)
            if (a.number == c.number) e = a;
        EXPECT_EQ(c.tip, e.tip);
        EXPECT_EQ(c.message, e.message);
        EXPECT_EQ(c.font.face, e.font.face);
        EXPECT_EQ(c.font.points, e.font.points);
        EXPECT_EQ(c.font.bold, e.font.bold);
        EXPECT_EQ(c.font.colour, e.font.colour);
        EXPECT_EQ(c.background, e.background);
        EXPECT_EQ(c.cursor, e.cursor);
        EXPECT_EQ(c.icon, e.icon);
        EXPECT_EQ(c.iconPlacement, e.placement);
        EXPECT_EQ(c.format, e.format);
        EXPECT_EQ(c.dropRows, e.dropRows);
        EXPECT_EQ(c.picture, e.picture);
        // The expected names are UTF-8 literals with accented letters, so the layout's text is
        // converted before it is compared.
        EXPECT_EQ(rt::toUtf8(c.accessibleName), e.accessibleName);
        EXPECT_EQ(rt::toUtf8(c.accessibleDescription), e.accessibleDescription);
    }
}

TEST(TreeWindowLayout, CheckBoxStoresOneOrZero) {
    const auto w = TreeWindowLayout();
    // The stored values are text, so they are compared with "1" and "0" rather than with numbers.
    const auto* exact = find(w, LOC_EXACT);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->trueValue, "1");
    EXPECT_EQ(exact->falseValue, "0");
}

TEST(TreeWindowLayout, TreeListFormatTakesColoursIconAndLevel) {
    const auto w = TreeWindowLayout();
    const auto* tree = find(w, LIST1);
    ASSERT_NE(tree, nullptr);
    const auto f = rt::parseListFormat(tree->format);
    // The fields say nothing useful about a format that did not parse, so the test ends here in
    // that case.
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.width, 88);
    EXPECT_EQ(f.align, 'L');
    EXPECT_EQ(f.indent, 2);
    EXPECT_TRUE(f.colours);
    EXPECT_TRUE(f.icon);
    EXPECT_TRUE(f.tree);
    EXPECT_EQ(f.tip, "Nombre del Procedimiento");
    EXPECT_FALSE(f.rightBorder);
    EXPECT_FALSE(f.resizable);
    // This format has no @...@ picture, so its width is 0.
    EXPECT_EQ(f.pictureWidth, 0);
}

TEST(TreeWindowLayout, DropListFormatShowsTheCaptionAlone) {
    const auto w = TreeWindowLayout();
    const auto* drop = find(w, LIST2);
    ASSERT_NE(drop, nullptr);
    // In "400L(2)|M@s100@" the bar is the right border, M makes the column resizable, and the
    // picture s100 gives the width of 100 checked below.
    const auto f = rt::parseListFormat(drop->format);
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.width, 400);
    EXPECT_EQ(f.align, 'L');
    EXPECT_EQ(f.indent, 2);
    EXPECT_TRUE(f.rightBorder);
    EXPECT_TRUE(f.resizable);
    EXPECT_EQ(f.pictureWidth, 100);
    // No display attributes: every row shows, whatever its level.
    EXPECT_FALSE(f.colours);
    EXPECT_FALSE(f.icon);
    EXPECT_FALSE(f.tree);
    EXPECT_EQ(f.tip, "");
}

}  // namespace
