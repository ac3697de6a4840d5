// What the person sees is what the snapshots say: rows and folders, colours,
// selections, texts, hidden and disabled states, sizes; and none of it comes
// back as an event.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "QtFixture.h"

namespace sample {
namespace {

// The captions the tree shows, top to bottom.
std::vector<std::string> visibleRows(QTreeView* tree) {
    std::vector<std::string> out;
    // Walks the view, not the model: indexBelow steps only to rows that open folders let through,
    // and gives an invalid index after the last. With no rows the first index is already invalid,
    // so the answer is an empty list.
    for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
        out.push_back(i.data().toString().toStdString());
    return out;
}

// Rows count from 1. The size of LEVEL is the row's depth and its sign says whether the row is
// open: 2 is an open row at depth 2, -2 the same row closed. The whole row is copied, changed and
// written back over its bytes, and the tree follows only after the next publish().
void setLevel(rt::Queue<Row>& rows, int row, int level) {
    Row r = rows.row(row);
    r.LEVEL = level;
    std::memcpy(rows.rowBytesForUpdate(row), &r, sizeof r);
}

// The tests change the rows, the window or the bound variables, call publish(), and then read the
// widgets. A widget read before publish() still shows the earlier snapshot.
class QtSnapshotTest : public QtFixture {
  protected:
    void SetUp() override { open(); }
    QTreeView* tree() const { return control<QTreeView>(LIST1); }
};

TEST_F(QtSnapshotTest, TreeShowsTheRowsThatTheirFoldersLetThrough) {
    struct Case {
        const char* name;
        // Rows not listed keep what fillRows gave them, which is closed. In the second case row 1
        // opens to its four folders and row 12, "Ayuda", to its three rows, so eight captions
        // show.
        std::vector<std::pair<int, int>> levels;  // row, LEVEL
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {"all closed", {}, {"Politicas"}},
        {"top and help open",
         {{1, 1}, {12, 2}},
         {"Politicas", "Transacciones", "Informes", "Registro", "Ayuda", "Registro",
          "Buscar Ayuda sobre...", "Generar Ayuda sobre..."}},
        {"a closed folder keeps what is open under it hidden", {{1, -1}, {2, 2}}, {"Politicas"}},
        {"top and the first folder open",
         {{1, 1}, {2, 2}, {12, -2}},
         {"Politicas", "Transacciones", "Definicion de Politicas", "Grabación de Tablas Genéricas",
          "Informes", "Registro", "Ayuda"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled afresh for each case, or the folders opened by one case would still be open in
        // the next.
        fillRows(rows);
        for (auto [row, level] : c.levels) setLevel(rows, row, level);
        publish();
        EXPECT_EQ(visibleRows(tree()), c.shown);
    }
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(QtSnapshotTest, OnlyARowFollowedByADeeperRowHasAnExpandBox) {
    auto* model = tree()->model();
    std::vector<int> folders;
    // Held in a std::function so that the lambda can call itself. It goes through the model and
    // not the view, so folders inside closed folders are visited too.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int i = 0; i < model->rowCount(parent); ++i) {
            const QModelIndex index = model->index(i, 0, parent);
            if (model->hasChildren(index)) folders.push_back(index.data(Qt::UserRole + 3).toInt());
            walk(index);
        }
    };
    // The depth role of each folder, in order: "Politicas" then its four.
    walk({});
    EXPECT_EQ(folders, (std::vector<int>{1, 2, 2, 2, 2}));

    // A folder left without rows under it is a plain row.
    rows.empty();
    // The call above clears the queue. Both new rows have depth 1, so the second is a sibling of
    // the first and not its child.
    for (const char* text : {"Politicas", "Informes"}) {
        rows.buffer().TEXTO.set(text);
        rows.buffer().LEVEL = 1;
        rows.append();
    }
    publish();
    // The model pointer was taken before the rows changed, so this also needs the tree to keep the
    // same model object from one snapshot to the next.
    EXPECT_FALSE(model->hasChildren(model->index(0, 0)));
}

TEST_F(QtSnapshotTest, RowsShowTheirOwnColoursSelectedOrNot) {
    // Every folder must be open here: background() below finds a row by counting shown rows, and
    // that count equals the row's number only when none is hidden.
    setAllExpanded(rows, true);
    Row r = rows.row(3);
    r.NORMALBG = 0x00FF00;  // green
    std::memcpy(rows.rowBytesForUpdate(3), &r, sizeof r);
    window->select(LIST1, 4);
    publish();

    const QImage shown = tree()->viewport()->grab().toImage();
    auto background = [&](int row) {
        QModelIndex at = tree()->model()->index(0, 0);
        for (int i = 1; i < row; ++i) at = tree()->indexBelow(at);
        const QRect rect = tree()->visualRect(at);
        // Right of any text, inside the row.
        const qreal ratio = shown.devicePixelRatio();
        // The grabbed image is in device pixels while visualRect is in logical ones, hence the
        // ratio: at a ratio of 2, the point (200, 30) is read at (400, 60).
        return shown.pixelColor(QPointF(rect.right() - 3, rect.center().y()).toPoint() * ratio);
    };
    EXPECT_EQ(background(4), QColor(251, 170, 47));  // selected: amber
    EXPECT_EQ(background(3), QColor(0, 255, 0));     // its own background
    EXPECT_EQ(background(2), QColor(Qt::white));     // none: the list's white
}

TEST_F(QtSnapshotTest, RowIconsComeFromTheListOfIcons) {
    backend.setListIcons({QStringLiteral("contraer.ico")});
    // Icon numbers count from 1, so row 1 gets the only icon in the list and row 2 asks for one
    // past its end. Row 3 keeps 0, which means no icon at all.
    for (int row : {1, 2}) {
        Row r = rows.row(row);
        r.ICONO = row;  // 2 is not in the list
        std::memcpy(rows.rowBytesForUpdate(row), &r, sizeof r);
    }
    setAllExpanded(rows, true);
    publish();
    const QModelIndex top = tree()->model()->index(0, 0);
    EXPECT_FALSE(top.data(Qt::DecorationRole).value<QIcon>().isNull());
    const QModelIndex second = tree()->model()->index(0, 0, top);
    EXPECT_TRUE(second.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(tree()->model()->index(0, 0, second).data(Qt::DecorationRole).isValid());  // 0
    // Only the number past the end is reported, and once; the row with 0 adds no warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].indexOf(u"list icon 2"), -1);
}

TEST_F(QtSnapshotTest, SelectionsTextsAndTicksShowAsTheWindowHasThem) {
    setAllExpanded(rows, true);
    window->select(LIST1, 8);
    window->select(LIST2, 11);
    // Eight letters are copied without a terminator, over the start of the buffer; the entry must
    // still show the bare word.
    std::memcpy(find, "Registro", 8);
    exact = 1;
    publish();
    EXPECT_EQ(tree()->currentIndex().data().toString(), QStringLiteral("De Archivos del Sistema"));
    // Qt keeps the current row and the selected rows apart, so being current does not prove that
    // the row is drawn selected.
    EXPECT_TRUE(tree()->selectionModel()->isSelected(tree()->currentIndex()));
    EXPECT_EQ(control<QComboBox>(LIST2)->currentText(), QStringLiteral("Compañias de Acceso"));
    EXPECT_EQ(control<QLineEdit>(LOC_FIND)->text(), QStringLiteral("Registro"));
    EXPECT_TRUE(control<QCheckBox>(LOC_EXACT)->isChecked());

    // A row inside a closed folder is selected without opening the folder.
    fillRows(rows);
    // Row 13 lies two closed folders down, in "Ayuda" within "Politicas".
    window->select(LIST1, 13);
    publish();
    EXPECT_EQ(visibleRows(tree()), (std::vector<std::string>{"Politicas"}));
    EXPECT_EQ(tree()->currentIndex().data().toString(), QStringLiteral("Registro"));
    EXPECT_TRUE(takeEvents().empty());
}

// A selected row that a closed folder hides shows on the closed folder the
// tree shows: drawn selected, with the row's caption after its own.
TEST_F(QtSnapshotTest, AHiddenSelectionShowsOnTheClosedFolderThatHoldsIt) {
    const QColor amber(251, 170, 47);
    // The colour right of the row's text, and what the row says held.
    auto look = [&](const char* caption) {
        // Only shown rows are searched, and the first with the caption wins. "Registro" names both
        // row 7 and row 13, so the one higher up, row 7, is meant.
        for (QModelIndex i = tree()->model()->index(0, 0); i.isValid(); i = tree()->indexBelow(i)) {
            if (i.data().toString() != QString::fromUtf8(caption)) continue;
            const QImage shown = tree()->viewport()->grab().toImage();
            const QRect rect = tree()->visualRect(i);
            const QPoint at =
                QPoint(rect.right() - 3, rect.center().y()) * shown.devicePixelRatio();
            return std::make_pair(shown.pixelColor(at),
                                  i.data(Qt::UserRole + 4).toString().toStdString());
        }
        // A lambda that returns a value cannot use a fatal assertion, so the failure is recorded
        // and an empty look returned.
        ADD_FAILURE() << caption << " is not shown";
        return std::make_pair(QColor(), std::string());
    };
    window->select(LIST1, 8);  // "De Archivos del Sistema", in Politicas > Registro
    publish();
    EXPECT_EQ(look("Politicas"), std::make_pair(amber, std::string("De Archivos del Sistema")));

    // Row 7, "Registro", is now shown and still closed, so the mark moves down from "Politicas" to
    // it.
    setLevel(rows, 1, 1);  // the program opens the top folder
    publish();
    EXPECT_EQ(look("Politicas"), std::make_pair(QColor(Qt::white), std::string()));
    EXPECT_EQ(look("Registro"), std::make_pair(amber, std::string("De Archivos del Sistema")));

    // The person opens the holding folder: the row shows itself.
    const QRect registro = tree()->visualRect(
        tree()->indexBelow(tree()->indexBelow(tree()->indexBelow(tree()->model()->index(0, 0)))));
    // The expand box is drawn in the indentation to the left of the row's rectangle, so half an
    // indentation left of its edge hits the box and not the caption.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                      QPoint(registro.left() - tree()->indentation() / 2, registro.center().y()));
    // No publish() comes between the click and these checks: the tree must move the mark itself,
    // before the program has answered the event.
    EXPECT_EQ(look("Registro"), std::make_pair(QColor(Qt::white), std::string()));
    EXPECT_EQ(look("De Archivos del Sistema"), std::make_pair(amber, std::string()));
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"ExpandToggle 1 row=7 value=1"});
}

// Selecting a row gives its list the focus, also when the window had it
// there already and the person has moved it since (to type a search).
TEST_F(QtSnapshotTest, SelectingARowGivesTheListTheFocus) {
    window->select(LIST1, 1);
    publish();
    // A widget has the focus only while its window is active, so the focus checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    auto* findEntry = control<QLineEdit>(LOC_FIND);
    findEntry->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findEntry->hasFocus(); }));
    // The selection is the same as in the last snapshot, so the focus must stay where the person
    // put it.
    publish();
    EXPECT_TRUE(findEntry->hasFocus()) << "a snapshot alone moved the focus";
    window->select(LIST1, 8);
    publish();
    EXPECT_TRUE(tree()->hasFocus());
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(QtSnapshotTest, HiddenAndDisabledControlsAndTheWindowFollowTheSnapshot) {
    window->setControlHidden(BUTTON3, true);
    window->setControlDisabled(LOC_FIND, true);
    window->setControlHidden(BUTTON4, true);
    publish();
    // isHidden tells of the control's own state, whereas isVisible also needs every parent to be
    // shown.
    EXPECT_TRUE(control<QPushButton>(BUTTON3)->isHidden());
    EXPECT_FALSE(control<QLineEdit>(LOC_FIND)->isEnabled());
    EXPECT_TRUE(control<QPushButton>(BUTTON4)->isHidden());
    EXPECT_TRUE(control<QPushButton>(BUTTON7)->isVisible());

    window->setControlHidden(BUTTON3, false);
    window->setControlDisabled(LOC_FIND, false);
    publish();
    EXPECT_TRUE(control<QPushButton>(BUTTON3)->isVisible());
    EXPECT_TRUE(control<QLineEdit>(LOC_FIND)->isEnabled());

    window->setHidden(true);
    publish();
    EXPECT_FALSE(frame()->isVisible());
    window->setHidden(false);
    window->setTitle("Otra");
    publish();
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Otra"));
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(QtSnapshotTest, SizesAndRowHeightAreInTheWindowsUnits) {
    const QFontMetrics m(client()->font());
    // A vertical unit is an eighth of the font's height, rounded to whole pixels: with a height of
    // 16, 10 units make 20 pixels; with 15 they make 18.75, so 19.
    auto down = [&](int units) { return static_cast<int>(std::lround(units * m.height() / 8.0)); };
    window->setRowHeight(LIST1, 10);
    window->setControlHeight(LIST1, 100);
    window->setHeight(200);
    publish();
    EXPECT_EQ(tree()->visualRect(tree()->model()->index(0, 0)).height(), down(10));
    // The list's top is at 73 units, and its height is the distance between two rounded edges, not
    // a rounded height. With a font height of 15 the edges are 137 and 324, which gives 187, while
    // down(100) would give 188.
    EXPECT_EQ(tree()->height(), down(73 + 100) - down(73));
    EXPECT_EQ(client()->height(), down(200));
}

// Every change the program makes shows, and none is posted back as if the
// person had made it.
TEST_F(QtSnapshotTest, ProgramChangesShowWithoutEchoingBackAsEvents) {
    struct Change {
        const char* name;
        std::function<void()> make;
        std::function<bool()> shown;
    };
    auto* findEntry = control<QLineEdit>(LOC_FIND);
    findEntry->setFocus();
    // The changes pile up, so their order counts: the rows are emptied last because the steps
    // before need them. Rows count from 1 and a combo box from 0, so row 9 is index 8.
    const std::vector<Change> changes{
        {"open every folder", [&] { setAllExpanded(rows, true); },
         [&] { return visibleRows(tree()).size() == 15; }},
        {"select a tree row", [&] { window->select(LIST1, 5); },
         [&] { return tree()->currentIndex().data().toString() == u"Informes"; }},
        {"select a drop-down row", [&] { window->select(LIST2, 9); },
         [&] { return control<QComboBox>(LIST2)->currentIndex() == 8; }},
        {"set the search text", [&] { std::memcpy(this->find, "Ayuda", 5); },
         [&] { return findEntry->text() == u"Ayuda"; }},
        {"tick the box", [&] { exact = 1; },
         [&] { return control<QCheckBox>(LOC_EXACT)->isChecked(); }},
        {"close every folder", [&] { setAllExpanded(rows, false); },
         [&] { return visibleRows(tree()).size() == 1; }},
        {"hide the focused entry", [&] { window->setControlHidden(LOC_FIND, true); },
         [&] { return findEntry->isHidden(); }},
        {"new rows", [&] { rows.empty(); }, [&] { return tree()->model()->rowCount() == 0; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.make();
        publish();
        EXPECT_TRUE(c.shown());
        // Checked after each change, so that an echoed event is reported under the name of the
        // change that caused it.
        EXPECT_EQ(takeEvents(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace sample
