// Every control can be found by an accessible name and description, and the
// tree's rows are readable with their depth and open or closed state.
#include <QAccessible>
#include <QTreeView>

#include "QtFixture.h"

namespace sample {
namespace {

// Opens the window before each test, so a test only has to change rows, publish, and read the
// controls back through Qt's accessibility interfaces.
class QtAccessibilityTest : public QtFixture {
  protected:
    void SetUp() override { open(); }
    // Gives null when Qt has no interface for the control's widget, so callers assert the result
    // before using it.
    QAccessibleInterface* of(int control) const {
        return QAccessible::queryAccessibleInterface(backend.control(window->id(), control));
    }
};

TEST_F(QtAccessibilityTest, EveryControlHasANameAndADescription) {
    struct Case {
        int control;
        const char* name;
        const char* description;
    };
    // From the layout's accessible name, else its text, else its tip.
    for (const Case& c : {
             // Name and description are checked apart: LOC_FIND expects "Buscar" for both, while
             // LOC_EXACT expects "Exactamente" with the longer "Buscar Exactamente".
             Case{LIST1, "Nombre del Procedimiento", "Nombre del Procedimiento"},
             Case{SHEET1, "Búsqueda", "Búsqueda y botones del árbol"},
             Case{TAB1, "Buscar", "Buscar en el árbol y abrirlo o cerrarlo"},
             Case{LIST2, "Lista de procedimientos",
                  "Elige cualquier fila del menú y la muestra en el árbol"},
             Case{LOC_EXACT, "Exactamente", "Buscar Exactamente"},
             Case{LOC_FIND, "Buscar", "Buscar"},
             Case{BUTTON7, "Expandir Todo", "Expandir Todo"},
             Case{BUTTON8, "Contraer Todo", "Contraer Todo"},
             Case{BUTTON3, "Ocultar menú", "Oculta la ventana del menú y avisa a la aplicación"},
             Case{BUTTON4, "Definidos Por Usuario", "Definidos Por Usuario"},
         }) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* a = of(c.control);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(c.description));
    }
}

TEST_F(QtAccessibilityTest, TreeRowsReadWithTheirDepthAndState) {
    // Each row is copied out, given its new level and copied back over its bytes; the tree is read
    // only after publish() has passed both changes on.
    Row r = rows.row(2);
    r.LEVEL = 2;  // "Transacciones" open, the rest closed
    std::memcpy(rows.rowBytesForUpdate(2), &r, sizeof r);
    // The parent must be open too, or "Transacciones" and its rows would not be among those read
    // below.
    r = rows.row(1);
    r.LEVEL = 1;
    std::memcpy(rows.rowBytesForUpdate(1), &r, sizeof r);
    publish();

    QAccessibleInterface* tree = of(LIST1);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    struct Seen {
        std::string name, description;
        bool expandable, expanded;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface* row = tree->child(i);
        // The tree's children can include cells that are not rows, such as header cells, so only
        // tree items are collected.
        if (!row || row->role() != QAccessible::TreeItem) continue;
        // The state flags are one-bit integer fields, hence the explicit conversion to bool inside
        // the braces.
        seen.push_back({row->text(QAccessible::Name).toStdString(),
                        row->text(QAccessible::Description).toStdString(),
                        bool(row->state().expandable), bool(row->state().expanded)});
    }
    // Rows are expected from top to bottom as shown. The open "Transacciones" is followed by its
    // two level 3 rows, which are not folders and cannot expand; the closed "Informes" is followed
    // directly by "Registro", at its own level.
    const std::vector<Seen> expected{
        {"Politicas", "Nivel 1, carpeta", true, true},
        {"Transacciones", "Nivel 2, carpeta", true, true},
        {"Definicion de Politicas", "Nivel 3", false, false},
        {"Grabación de Tablas Genéricas", "Nivel 3", false, false},
        {"Informes", "Nivel 2, carpeta", true, false},
        {"Registro", "Nivel 2, carpeta", true, false},
        {"Ayuda", "Nivel 2, carpeta", true, false},
    };
    // Stops the test on a different count, because the loop uses one index for both lists.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(seen[i].name, expected[i].name);
        EXPECT_EQ(seen[i].description, expected[i].description);
        EXPECT_EQ(seen[i].expandable, expected[i].expandable);
        EXPECT_EQ(seen[i].expanded, expected[i].expanded);
    }
}

}  // namespace
}  // namespace sample
