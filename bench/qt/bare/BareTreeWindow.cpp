/*
 * Builds a fixed-size window holding a tree list, a tab sheet with one page of search controls,
 * and a button under the sheet. The constructor creates all of it in dialog units, and one row
 * table fills both the tree and the drop-down list. Controls on the page only have their places
 * noted at first; each show event then moves them, because the page's own position is settled by
 * the sheet. The link from the tree's current row to the search entry is made last, so filling the
 * tree does not write into the entry.
 */
#include "BareTreeWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <array>

namespace {

// The menu's fifteen rows in queue order, with their depth in the tree.
struct Row {
    // UTF-8, since some captions have accented letters; read it with fromUtf8, not fromLatin1.
    const char* caption;
    // Starts at 1 and may grow by at most one from a row to the next. A bigger jump would leave
    // buildTree with a null parent, and the row would not be in the tree.
    int depth;
};
constexpr std::array kRows{
    Row{"Politicas", 1},
    Row{"Transacciones", 2},
    Row{"Definicion de Politicas", 3},
    Row{"Grabación de Tablas Genéricas", 3},
    Row{"Informes", 2},
    Row{"Estructuras de Archivos", 3},
    Row{"Registro", 2},
    Row{"De Archivos del Sistema", 3},
    Row{"Base del Conocimiento", 3},
    Row{"De Variables de Usuario", 3},
    Row{"Compañias de Acceso", 3},
    Row{"Ayuda", 2},
    Row{"Registro", 3},
    Row{"Buscar Ayuda sobre...", 3},
    Row{"Generar Ayuda sobre...", 3},
};

const QColor kBackground(200, 222, 227);
const QColor kAmber(251, 170, 47);

// Dialog units of a font: a quarter of the average letter width across, an
// eighth of the line height down.
class Units {
  public:
    // The average letter width is rounded to the nearest pixel: dividing the 52 letters' width by
    // 26 gives twice the average, and adding 1 before halving rounds it. A width of 390 gives 15,
    // then 16 / 2 = 8.
    explicit Units(const QFont& font) {
        const QFontMetrics m(font);
        width_ = (m.horizontalAdvance(
                      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                      26 +
                  1) /
                 2;
        height_ = m.height();
    }
    // Adding half the divisor rounds to the nearest pixel: with a letter width of 7, 199 units are
    // (1393 + 2) / 4 = 348.
    int x(int units) const { return (units * width_ + 2) / 4; }
    int y(int units) const { return (units * height_ + 4) / 8; }
    // The size is the difference of two rounded edges, not a rounded size, so rectangles that
    // touch in units also touch in pixels. With a letter width of 7, x 6 and w 53 give 103 - 11 =
    // 92 pixels, where x(53) alone would be 93.
    QRect rect(int x, int y, int w, int h) const {
        return QRect(this->x(x), this->y(y), this->x(x + w) - this->x(x),
                     this->y(y + h) - this->y(y));
    }

  private:
    int width_;
    int height_;
};

QFont fontOf(const char* family, bool bold) {
    QFont f = QApplication::font();
    f.setFamilies({QString::fromLatin1(family)});
    f.setPointSize(8);
    f.setBold(bold);
    return f;
}

void setWhiteBase(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, Qt::white);
    w->setPalette(p);
}

}  // namespace

BareTreeWindow::BareTreeWindow(const QString& imageFolder, QWidget* frame)
    : QWidget(frame, Qt::Window) {
    const QDir images(imageFolder);
    const QFont font = fontOf("DejaVu Sans", false);
    const Units du(font);
    // Set before the children are made, so that they inherit it; the check box's size hint below
    // depends on it.
    setFont(font);
    setWindowTitle(QStringLiteral("Politicas"));
    setFixedSize(du.x(199), du.y(324));
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    setPalette(p);
    setAutoFillBackground(true);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("?LIST1"));
    tree_->setGeometry(du.rect(4, 73, 192, 247));
    tree_->setFont(fontOf("Liberation Sans", true));
    QPalette tp = tree_->palette();
    tp.setColor(QPalette::Base, Qt::white);
    // Both groups are set so that the current row stays amber when the focus moves to another
    // window.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        tp.setColor(group, QPalette::Highlight, kAmber);
        tp.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    tree_->setPalette(tp);
    // The viewport covers the rows, so the hand cursor goes there and not on the tree itself; 13,
    // 3 is its hot spot.
    tree_->viewport()->setCursor(
        QCursor(QPixmap(images.filePath(QStringLiteral("mano.cur"))), 13, 3));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    // Holds because buildTree gives each row the same size hint; the view may then measure one row
    // for all of them.
    tree_->setUniformRowHeights(true);
    tree_->setExpandsOnDoubleClick(false);
    tree_->header()->setStretchLastSection(true);
    tree_->header()->resizeSection(0, du.x(88));
    // Makes the first row current while nothing listens yet, so the search entry starts empty.
    buildTree(QSize(du.x(88), du.y(10)));

    auto* sheet = new QTabWidget(this);
    sheet->setObjectName(QStringLiteral("?SHEET1"));
    sheet->setGeometry(du.rect(4, 4, 192, 55));
    // Made without a parent; addTab hands it to the sheet, which then owns it.
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("?TAB1"));
    sheet->addTab(page_, QString());

    drop_ = new QComboBox(page_);
    drop_->setObjectName(QStringLiteral("?LIST2"));
    drop_->setMaxVisibleItems(35);
    setWhiteBase(drop_);
    for (const Row& r : kRows) drop_->addItem(QString::fromUtf8(r.caption));
    onPage_.emplace_back(drop_, du.rect(21, 19, 153, 10));

    auto* exact = new QCheckBox(QStringLiteral("Exactamente"), page_);
    exact->setObjectName(QStringLiteral("?LOC:EXACT"));
    exact->setToolTip(QStringLiteral("Buscar Exactamente"));
    // Only the corner comes from dialog units; the size is what the text needs in the current
    // font.
    onPage_.emplace_back(exact, QRect(QPoint(du.x(178), du.y(19)), exact->sizeHint()));

    find_ = new QLineEdit(page_);
    find_->setObjectName(QStringLiteral("?LOC:FIND"));
    find_->setMaxLength(255);
    find_->setToolTip(QStringLiteral("Buscar"));
    find_->setStatusTip(QStringLiteral("Buscar"));
    setWhiteBase(find_);
    onPage_.emplace_back(find_, du.rect(7, 19, 10, 10));

    // Places are in window coordinates throughout. A child of the window can take its place at
    // once, while one on the page has to wait for placeOnPage.
    const auto button = [&](const char* name, const char* text, const char* icon, QSize iconSize,
                            QRect place, QWidget* parent) {
        auto* b = new QPushButton(QString::fromUtf8(text), parent);
        b->setObjectName(QString::fromLatin1(name));
        if (icon) {
            b->setIcon(QIcon(images.filePath(QString::fromLatin1(icon))));
            b->setIconSize(iconSize);
        }
        if (parent == page_)
            onPage_.emplace_back(b, place);
        else
            b->setGeometry(place);
        return b;
    };
    auto* expand = button("?BUTTON7", "&Expandir Todo", "expandir.ico", QSize(20, 20),
                          du.rect(73, 36, 53, 17), page_);
    auto* collapse = button("?BUTTON8", "Contraer Todo", "contraer.ico", QSize(20, 20),
                            du.rect(6, 33, 53, 17), page_);
    button("?BUTTON3", "", "subir1.ico", QSize(20, 17), du.rect(140, 36, 53, 17), page_);
    button("?BUTTON4", "&Definidos Por Usuario", nullptr, QSize(), du.rect(3, 60, 193, 14), this);
    connect(expand, &QPushButton::clicked, tree_, &QTreeWidget::expandAll);
    connect(collapse, &QPushButton::clicked, tree_, &QTreeWidget::collapseAll);

    // The menu answers a new row by showing its caption in the search entry.
    connect(tree_, &QTreeWidget::currentItemChanged, find_, [this](QTreeWidgetItem* current) {
        // Null when no row is current; the entry then keeps its last text.
        if (current) find_->setText(current->text(0));
    });
    tree_->setFocus();
}

// Keeps the chain of open ancestors in `parents` and cuts it to depth - 1 before each row, so its
// last item is the parent. "Informes" (2) comes after a row of depth 3: the chain shrinks to
// "Politicas" alone, which becomes its parent. Depth 1 empties the chain and makes a top-level
// row.
void BareTreeWindow::buildTree(QSize rowSize) {
    const QString tip = QStringLiteral("Nombre del Procedimiento");
    std::vector<QTreeWidgetItem*> parents;  // by depth - 1
    for (const Row& r : kRows) {
        parents.resize(r.depth - 1);
        auto* item =
            parents.empty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.back());
        item->setText(0, QString::fromUtf8(r.caption));
        item->setForeground(0, Qt::black);
        item->setToolTip(0, tip);
        item->setSizeHint(0, rowSize);
        parents.push_back(item);
    }
    tree_->collapseAll();
    tree_->setCurrentItem(tree_->topLevelItem(0));
}

void BareTreeWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeOnPage();
}

// Works from the stored window coordinates, not from where the widgets are now, so running it
// again at a later show does not shift them.
void BareTreeWindow::placeOnPage() {
    // With the page's corner at (10, 40) in the window, a control meant for (37, 76) goes to (27,
    // 36) on the page.
    const QPoint offset = page_->mapTo(this, QPoint(0, 0));
    for (const auto& [widget, place] : onPage_) widget->setGeometry(place.translated(-offset));
}
