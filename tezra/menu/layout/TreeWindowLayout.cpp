#include "TreeWindowLayout.h"

#include <utility>

#include "runtime/Text.h"
#include "tezra_protocol.h"

namespace {

constexpr rt::Colour kWhite = 0xFFFFFF;
constexpr rt::Colour kWindowBackground = 0xE3DEC8;

// For the controls that show no words of their own. UTF-8 here, Windows-1252
// in the layout.
void nameFor(rt::ControlLayout& c, const char* name, const char* description) {
    c.accessibleName = rt::fromUtf8(name);
    c.accessibleDescription = rt::fromUtf8(description);
}

}  // namespace

rt::WindowLayout TreeWindowLayout() {
    using K = rt::ControlKind;
    rt::WindowLayout w;
    w.width = 199;
    w.height = 324;
    w.font = {"MS Sans Serif", 8, false, rt::kNoColour};
    w.background = kWindowBackground;
    // A panel of the frame, not a dialog: it stays on Escape, and a person
    // may make it larger, the tree taking the room.
    w.resizable = true;
    w.closesOnEscape = false;

    auto tree = rt::control(LIST1, "?LIST1", K::TreeList, 0, 4, 73, 192, 247);
    tree.format = "88L(2)*ITQ'Nombre del Procedimiento'";
    tree.font = {"Arial", 8, true, rt::kNoColour};
    tree.background = kWhite;
    tree.cursor = kHandCursor;
    tree.growsWithWindow = true;

    auto sheet = rt::control(SHEET1, "?SHEET1", K::Sheet, 0, 4, 4, 192, 55);
    nameFor(sheet, "Búsqueda", "Búsqueda y botones del árbol");
    // The sheet's single tab has no caption and covers the whole sheet.
    auto tab = rt::control(TAB1, "?TAB1", K::Tab, SHEET1, 4, 4, 192, 55);
    nameFor(tab, "Buscar", "Buscar en el árbol y abrirlo o cerrarlo");

    auto drop = rt::control(LIST2, "?LIST2", K::DropList, TAB1, 21, 19, 153, 10);
    drop.format = "400L(2)|M@s100@";
    drop.dropRows = 35;
    drop.background = kWhite;
    nameFor(drop, "Lista de procedimientos",
            "Elige cualquier fila del menú y la muestra en el árbol");

    auto exact = rt::control(LOC_EXACT, "?LOC:EXACT", K::CheckBox, TAB1, 178, 19, rt::kDefaultSize,
                             rt::kDefaultSize, "Exactamente");
    exact.tip = "Buscar Exactamente";
    exact.trueValue = "1";
    exact.falseValue = "0";

    auto find = rt::control(LOC_FIND, "?LOC:FIND", K::Entry, TAB1, 7, 19, 10, 10);
    find.picture = "s255";
    find.tip = "Buscar";
    find.message = "Buscar";
    find.background = kWhite;

    auto expand =
        rt::control(BUTTON7, "?BUTTON7", K::Button, TAB1, 73, 36, 53, 17, "&Expandir Todo");
    expand.icon = kExpandIcon;
    expand.iconPlacement = rt::IconPlacement::BesideText;

    auto collapse =
        rt::control(BUTTON8, "?BUTTON8", K::Button, TAB1, 6, 33, 53, 17, "Contraer Todo");
    collapse.icon = kCollapseIcon;
    collapse.iconPlacement = rt::IconPlacement::BesideText;

    auto raise = rt::control(BUTTON3, "?BUTTON3", K::Button, TAB1, 140, 36, 53, 17);
    raise.icon = kRaiseIcon;
    raise.iconPlacement = rt::IconPlacement::Alone;
    nameFor(raise, "Ocultar menú", "Oculta la ventana del menú y avisa a la aplicación");

    auto user =
        rt::control(BUTTON4, "?BUTTON4", K::Button, 0, 3, 60, 193, 14, "&Definidos Por Usuario");

    // The table's order is the tab order.
    w.controls = {std::move(tree),  std::move(sheet), std::move(tab),    std::move(drop),
                  std::move(exact), std::move(find),  std::move(expand), std::move(collapse),
                  std::move(raise), std::move(user)};
    return w;
}
