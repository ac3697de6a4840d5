#include "QtTreeList.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "QtConvert.h"
#include "QtRowDelegate.h"
#include "QtTreeModel.h"

namespace rt {

QtTreeList::QtTreeList(int control, const ListFormat& format, int indent, int columnWidth,
                       std::function<QIcon(int)> icon, QtPost post, QWidget* parent)
    : QTreeView(parent),
      control_(control),
      post_(std::move(post)),
      model_(new QtTreeModel(format.tree, qtText(format.tip), std::move(icon), this)),
      delegate_(new QtRowDelegate(indent, this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    setHeaderHidden(true);
    setRootIsDecorated(format.tree);
    setItemsExpandable(format.tree);
    setExpandsOnDoubleClick(false);  // a double-click accepts the row
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(true);
    header()->setMinimumSectionSize(columnWidth);
    header()->resizeSection(0, columnWidth);

    // Qt gives a focused list a current row of its own, which a click then
    // selects without changing the current row: what counts is the row shown
    // selected, looked at after each of the person's input events.
    connect(this, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { personAccepted(index); });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { personToggled(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { personToggled(index, false); });
    connect(this, &QTreeView::expanded, this, &QtTreeList::markHolder);
    connect(this, &QTreeView::collapsed, this, &QtTreeList::markHolder);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QtTreeList::markHolder);
}

int QtTreeList::numberAt(const QModelIndex& index) const {
    return model_->numberOf(index);
}

int QtTreeList::shownSelection() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? 0 : numberAt(selected.first());
}

void QtTreeList::reportSelection() {
    const int row = shownSelection();
    if (row <= 0 || row == known_) return;
    Event e = Event::newSelection(control_);
    e.row = row;
    if (!post_(e)) return;
    known_ = row;
    selection_.personChanged(row);
}

void QtTreeList::personAccepted(const QModelIndex& index) {
    const int row = numberAt(index);
    if (row <= 0) return;
    // A folder opens or closes through its box's event, so that the
    // accepted event's redisplay shows it so.
    if (model_->isFolder(row) && itemsExpandable()) setExpanded(index, !isExpanded(index));
    Event e = Event::accepted(control_);
    e.row = row;
    post_(e);
}

void QtTreeList::personToggled(const QModelIndex& index, bool expanded) {
    const int row = numberAt(index);
    if (row <= 0 || !person_) return;
    Event e = Event::of(EventKind::ExpandToggle, control_);
    e.row = row;
    e.value = expanded ? 1 : 0;
    if (post_(e)) expansion_[row].personChanged(expanded);
}

namespace {

// Marks the time inside one input event of the person's.
class PersonInput {
  public:
    explicit PersonInput(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~PersonInput() { flag_ = was_; }
    PersonInput(const PersonInput&) = delete;
    PersonInput& operator=(const PersonInput&) = delete;

  private:
    bool& flag_;
    bool was_;
};

}  // namespace

void QtTreeList::mousePressEvent(QMouseEvent* event) {
    PersonInput input(person_);
    QTreeView::mousePressEvent(event);
    reportSelection();
}

void QtTreeList::mouseReleaseEvent(QMouseEvent* event) {
    PersonInput input(person_);
    QTreeView::mouseReleaseEvent(event);
    reportSelection();
}

void QtTreeList::mouseMoveEvent(QMouseEvent* event) {
    PersonInput input(person_);
    QTreeView::mouseMoveEvent(event);
    reportSelection();
}

void QtTreeList::mouseDoubleClickEvent(QMouseEvent* event) {
    PersonInput input(person_);
    QTreeView::mouseDoubleClickEvent(event);
    reportSelection();
}

void QtTreeList::keyPressEvent(QKeyEvent* event) {
    PersonInput input(person_);
    // Enter takes the row shown selected, which is what the window starts.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        const int row = shownSelection();
        if (row > 0) {
            personAccepted(model_->indexOf(row));
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
    reportSelection();
}

void QtTreeList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // The branch area of a selected row takes the row's selected colour too.
    QStyleOptionViewItem opt = option;
    const QVariant bg = index.data(QtTreeModel::SelectedBackgroundRole);
    if (bg.isValid()) opt.palette.setColor(QPalette::Highlight, bg.value<QColor>());
    QTreeView::drawRow(painter, opt, index);
}

void QtTreeList::applySnapshot(const ControlSnapshot& control, int rowHeight) {
    if (model_->setRows(control.rows)) expansion_.clear();
    if (rowHeight != delegate_->rowHeight()) {
        delegate_->setRowHeight(rowHeight);
        doItemsLayout();
    }
    applyExpansion();
    applySelection(control.selected);
    markHolder();
}

void QtTreeList::applyExpansion() {
    for (int row = 1; row <= model_->rows(); ++row) {
        if (!model_->isFolder(row)) continue;
        const bool open = model_->row(row).level > 0;
        const QModelIndex index = model_->indexOf(row);
        if (expansion_[row].take(open) && isExpanded(index) != open) setExpanded(index, open);
    }
}

void QtTreeList::applySelection(int row) {
    if (!selection_.take(row)) return;
    known_ = row;
    if (shownSelection() == row && numberAt(currentIndex()) == row) return;
    const QModelIndex index = model_->indexOf(row);
    if (!index.isValid()) {
        selectionModel()->clear();
        return;
    }
    // Scrolling to a row inside a closed folder would open the folder: only
    // a row the tree shows is scrolled to.
    bool shown = true;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        shown = shown && isExpanded(p);
    const bool scroll = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    setAutoScroll(scroll);
    if (shown) scrollTo(index);
}

void QtTreeList::markHolder() {
    const int row = shownSelection();
    const QModelIndex index = model_->indexOf(row);
    // The outermost closed folder above the row is the one the tree shows.
    QModelIndex holder;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        if (!isExpanded(p)) holder = p;
    model_->setHolder(numberAt(holder), holder.isValid() ? model_->row(row).text : std::string());
}

}  // namespace rt
