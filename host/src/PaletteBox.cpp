/*
 * Joins a line edit, a list view and a PaletteList into one keyboard-driven dialog. openAfresh()
 * empties the box and asks the source; the answer reaches offered(), which ranks the rows against
 * the text typed meanwhile, and later edits go through typed(). Both then highlight the first row
 * and let explainList() set the message. Keys are caught on their way to the entry and turned into
 * steps, a choice or a favourite change, all of which work from the list's current index.
 */
#include "PaletteBox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

#include "PaletteAccessible.h"
#include "PaletteDelegate.h"
#include "PaletteList.h"

namespace {

constexpr int kWidth = 560, kHeight = 400;
constexpr int kBelowTheBars = 72;  // from the frame's top, past its menu and tool bars
constexpr int kPage = 8;           // rows a Page Up or Page Down moves

const QKeyCombination kFavouriteKey(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F);

}  // namespace

PaletteBox::PaletteBox(PaletteSource& source, Chosen chosen, QWidget* frame)
    : QDialog(frame),
      source_(source),
      chosen_(std::move(chosen)),
      rows_(new PaletteList),
      entry_(new QLineEdit),
      list_(new QListView),
      message_(new QLabel) {
    setWindowTitle(QStringLiteral("Ir a procedimiento"));
    setObjectName(QStringLiteral("palette"));
    // Created without a parent in the initialiser list, so it is given one here for Qt to delete
    // it with the box. The entry, list and message get theirs from the layouts.
    rows_->setParent(this);

    entry_->setPlaceholderText(QStringLiteral("Nombre o clave del procedimiento"));
    entry_->setAccessibleName(QStringLiteral("Ir a procedimiento"));
    entry_->setClearButtonEnabled(true);
    // The filter sees each key before the entry does, which is how the arrows and Enter work the
    // list while the entry has the focus.
    entry_->installEventFilter(this);
    connect(entry_, &QLineEdit::textChanged, this, [this] { typed(); });

    list_->setModel(rows_);
    list_->setItemDelegate(new PaletteDelegate(*rows_, list_));
    list_->setAccessibleName(QStringLiteral("Procedimientos"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The entry keeps the keyboard; a click only highlights, a double click
    // chooses.
    list_->setFocusPolicy(Qt::NoFocus);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { highlight(i.row()); });
    connect(list_, &QListView::doubleClicked, this, [this] { choose(); });

    auto* combo = new QWidget;
    markAsPaletteCombo(combo);
    combo->setAccessibleName(QStringLiteral("Ir a procedimiento"));
    auto* comboLayout = new QVBoxLayout(combo);
    comboLayout->setContentsMargins(0, 0, 0, 0);
    comboLayout->addWidget(entry_);
    comboLayout->addWidget(list_, 1);

    message_->setWordWrap(true);
    auto* hint = new QLabel(
        QStringLiteral("↑ ↓ elegir · Intro abrir · Ctrl+Mayús+F favorito (★) · Esc cerrar"));
    hint->setForegroundRole(QPalette::PlaceholderText);  // dimmer: it only reminds

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(combo, 1);
    layout->addWidget(message_);
    layout->addWidget(hint);
    resize(kWidth, kHeight);
}

void PaletteBox::openAfresh() {
    // Makes answers to earlier openings stale: after a second opening the count is 2, and an
    // answer that captured 1 is dropped.
    ++asked_;
    // The rows go before the text. Clearing the entry can call typed(), which returns at once
    // without an offer; the other way round it would rank the old rows again.
    rows_->clear();
    entry_->clear();
    say(QStringLiteral("Cargando…"));
    if (const QWidget* frame = parentWidget()) {
        const QRect over = frame->geometry();
        // Centred across the frame: a frame 960 wide and a box 560 wide give an offset of 200.
        move(over.x() + (over.width() - width()) / 2, over.y() + kBelowTheBars);
    }
    show();
    raise();
    activateWindow();
    entry_->setFocus();
    // The answer may come after the box is destroyed, hence the guarded pointer, tested before the
    // count is read.
    source_.ask([self = QPointer(this), asked = asked_](PaletteOffer offer) {
        if (self && asked == self->asked_) self->offered(std::move(offer));
    });
}

void PaletteBox::offered(PaletteOffer offer) {
    // Must be read before the next line moves the offer away.
    listsRead_ = offer.listsRead;
    rows_->setOffer(std::move(offer), entry_->text());
    highlight(0);
    explainList();
}

void PaletteBox::typed() {
    if (!rows_->hasOffer()) return;  // ranked once the rows come
    rows_->rank(entry_->text());
    highlight(0);
    explainList();
}

void PaletteBox::explainList() {
    // The order of the tests matters: an empty offer is explained as such whatever is typed, and a
    // failed reading of the lists is mentioned just when nothing is typed and nothing is listed.
    if (rows_->offersNothing())
        say(
            QStringLiteral("No hay procedimientos que pueda abrir: sin permiso para el menú, "
                           "o sin acceso a la seguridad"));
    else if (rows_->rowCount() > 0)
        say({});
    else if (!entry_->text().trimmed().isEmpty())
        say(QStringLiteral("Ningún procedimiento coincide con «%1»").arg(entry_->text()));
    else if (!listsRead_)
        say(
            QStringLiteral("Escriba parte del nombre de un procedimiento (no se pudieron leer "
                           "sus favoritos ni los recientes)"));
    else
        say(
            QStringLiteral("Escriba parte del nombre de un procedimiento; aquí aparecerán sus "
                           "favoritos y los abiertos hace poco"));
}

void PaletteBox::highlight(int row) {
    // Also covers the empty list, so callers may ask for row 0 without checking.
    if (row < 0 || row >= rows_->rowCount()) return;
    const QModelIndex index = rows_->index(row);
    list_->setCurrentIndex(index);
    list_->scrollTo(index);
}

void PaletteBox::step(int by) {
    const int count = rows_->rowCount();
    if (count == 0) return;
    const int now = list_->currentIndex().isValid() ? list_->currentIndex().row() : 0;
    // Stops at the ends instead of wrapping: with 20 rows, a page down from row 15 gives 23, held
    // to 19.
    highlight(std::clamp(now + by, 0, count - 1));
}

void PaletteBox::choose() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) return;  // what explainList() says stays
    // Both texts are copied out first, so the callback doesn't depend on the rows still being
    // there.
    const std::string key = rows_->offered(current.row()).key;
    const QString caption = rows_->shown(current.row()).caption;
    hide();
    chosen_(key, caption);
}

void PaletteBox::toggleFavourite() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) return;
    const std::string key = rows_->offered(current.row()).key;
    const QString caption = rows_->shown(current.row()).caption;
    const bool favourite = !rows_->shown(current.row()).favourite;
    // The list changes once the source reports the change saved, so a failure leaves the star as
    // it was. The key, not the row number, is captured because typing may reorder the rows before
    // the answer comes.
    source_.setFavourite(
        key, favourite, [self = QPointer(this), key, caption, favourite](bool saved) {
            if (!self) return;
            if (!saved) {
                self->say(
                    QStringLiteral("No se pudo guardar el favorito: sin acceso a la "
                                   "seguridad"));
                return;
            }
            self->rows_->setFavourite(key, favourite);
            self->say(favourite ? QStringLiteral("★ «%1» es favorito").arg(caption)
                                : QStringLiteral("«%1» ya no es favorito").arg(caption));
        });
}

void PaletteBox::say(const QString& text) {
    message_->setText(text);
    // Hidden when empty, so that it takes no room in the layout.
    message_->setVisible(!text.isEmpty());
}

QString PaletteBox::messageForTesting() const {
    return message_->text();
}

bool PaletteBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != entry_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Compares the whole combination, so a plain F is still typed into the entry. The switch below
    // looks at the key alone and ignores modifiers.
    if (key->keyCombination() == kFavouriteKey) {
        toggleFavourite();
        return true;
    }
    switch (key->key()) {
        case Qt::Key_Up:
            step(-1);
            return true;
        case Qt::Key_Down:
            step(1);
            return true;
        case Qt::Key_PageUp:
            step(-kPage);
            return true;
        case Qt::Key_PageDown:
            step(kPage);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose();
            return true;
        default:
            // Other keys pass on to the entry; Escape is not used there and reaches the dialog,
            // which closes.
            return QDialog::eventFilter(watched, event);
    }
}
