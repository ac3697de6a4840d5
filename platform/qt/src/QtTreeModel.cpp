/*
 * Turns a flat, ordered vector of rows into the parent and child structure a Qt view asks for.
 * Each index carries its row number as internal id, and 0 stands both for an invalid index and for
 * the top level, so numberOf and indexOf translate between the two worlds. setRows either updates
 * rows in place or resets the model and has rebuild derive the texts and links, which the other
 * methods then only read. setHolder adds a mark on one row that data reports, and a reset clears
 * it.
 */
#include "QtTreeModel.h"

#include <QBrush>

#include "QtConvert.h"

namespace rt {

QtTreeModel::QtTreeModel(bool tree, QString tip, std::function<QIcon(int)> icon, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), tip_(std::move(tip)), icon_(std::move(icon)) {
    // The top level's list must exist even before the first setRows, since rowCount and index read
    // children_[0] for an invalid parent.
    children_.resize(1);
}

// Compares only what rebuild derives its tables from. Depth ignores the sign of level, so a folder
// going from 2 to -2 keeps the shape.
bool QtTreeModel::sameShape(const std::vector<RowSnapshot>& rows) const {
    if (rows.size() != rows_.size()) return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].text != rows_[i].text || depth(rows[i]) != depth(rows_[i])) return false;
    return true;
}

bool QtTreeModel::setRows(const std::vector<RowSnapshot>& rows) {
    if (sameShape(rows)) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowSnapshot& a = rows_[i];
            const RowSnapshot& b = rows[i];
            const bool looks = a.normalFg != b.normalFg || a.normalBg != b.normalBg ||
                               a.selectedFg != b.selectedFg || a.selectedBg != b.selectedBg ||
                               a.icon != b.icon;
            // Stored even when the looks are equal, since the level's sign may have changed and
            // QtTreeList reads it through row(). The looks are compared first because a refers to
            // this same element.
            rows_[i] = b;
            if (looks) {
                const QModelIndex at = indexOf(static_cast<int>(i) + 1);
                emit dataChanged(at, at);
            }
        }
        return false;
    }
    beginResetModel();
    rows_ = rows;
    // Row numbers may name other rows after a reset, so the old holder must not carry over; the
    // caller sets it again through setHolder.
    holder_ = 0;
    rebuild();
    endResetModel();
    return true;
}

// Depths 1, 2, 2, 1 give the parents 0, 1, 1, 0 and the places 0, 0, 1, 1, with children_[0]
// holding rows 1 and 4 and children_[1] rows 2 and 3. In a plain list every row stays at the top
// level.
void QtTreeModel::rebuild() {
    const std::size_t n = rows_.size();
    texts_.resize(n);
    parent_.assign(n, 0);
    place_.assign(n, 0);
    children_.assign(n + 1, {});
    // Open folders, from the top level down, as row numbers.
    std::vector<int> open;
    for (std::size_t i = 0; i < n; ++i) {
        texts_[i] = qtText(rows_[i].text);
        const int number = static_cast<int>(i) + 1;
        if (tree_) {
            // Rows of equal depth are popped too, as they are siblings. With depths 1, 3, 2 the
            // third row pops the second and goes under the first, so skipped levels do no harm.
            while (!open.empty() && depth(rows_[open.back() - 1]) >= depth(rows_[i]))
                open.pop_back();
            parent_[i] = open.empty() ? 0 : open.back();
            open.push_back(number);
        }
        auto& siblings = children_[parent_[i]];
        place_[i] = static_cast<int>(siblings.size());
        siblings.push_back(number);
    }
}

bool QtTreeModel::isFolder(int number) const {
    return number >= 1 && number <= rows() && !children_[number].empty();
}

int QtTreeModel::numberOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<int>(index.internalId()) : 0;
}

QModelIndex QtTreeModel::indexOf(int number) const {
    if (number < 1 || number > rows()) return {};
    return createIndex(place_[number - 1], 0, static_cast<quintptr>(number));
}

// The row that loses the mark and the one that gains it are both announced, or the old one would
// keep its caption on screen. A number of 0 gives an invalid index and is passed over.
void QtTreeModel::setHolder(int number, const std::string& heldText) {
    const QString held = qtText(heldText);
    if (number == holder_ && held == held_) return;
    const int before = holder_;
    holder_ = number;
    held_ = held;
    for (const int n : {before, number}) {
        const QModelIndex at = indexOf(n);
        if (at.isValid()) emit dataChanged(at, at);
    }
}

QModelIndex QtTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const int p = numberOf(parent);
    if (column != 0 || row < 0 || p > rows()) return {};
    const auto& siblings = children_[p];
    if (row >= static_cast<int>(siblings.size())) return {};
    return createIndex(row, 0, static_cast<quintptr>(siblings[row]));
}

// A top-level row has parent 0, for which indexOf returns the invalid index Qt expects there.
QModelIndex QtTreeModel::parent(const QModelIndex& child) const {
    const int n = numberOf(child);
    if (n < 1 || n > rows()) return {};
    return indexOf(parent_[n - 1]);
}

int QtTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const int p = numberOf(parent);
    return p <= rows() ? static_cast<int>(children_[p].size()) : 0;
}

int QtTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant QtTreeModel::data(const QModelIndex& index, int role) const {
    const int n = numberOf(index);
    if (n < 1 || n > rows()) return {};
    const RowSnapshot& r = rows_[n - 1];
    // A colour that qtColour does not convert becomes an empty variant, which leaves the choice to
    // whoever draws. The selected colours are plain QColor values, as QtTreeList::drawRow reads
    // them; Qt's own roles get brushes.
    auto colour = [](Colour c) -> QVariant {
        const auto q = qtColour(c);
        return q ? QVariant(*q) : QVariant();
    };
    auto brush = [](Colour c) -> QVariant {
        const auto q = qtColour(c);
        return q ? QVariant(QBrush(*q)) : QVariant();
    };
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return texts_[n - 1];
        case Qt::ToolTipRole:
            return tip_.isEmpty() ? QVariant() : QVariant(tip_);
        case Qt::ForegroundRole:
            return brush(r.normalFg);
        case Qt::BackgroundRole:
            return brush(r.normalBg);
        case SelectedForegroundRole:
            return colour(r.selectedFg);
        case SelectedBackgroundRole:
            return colour(r.selectedBg);
        case Qt::DecorationRole:
            return r.icon > 0 && icon_ ? QVariant(icon_(r.icon)) : QVariant();
        case DepthRole:
            return depth(r);
        case HeldCaptionRole:
            return n == holder_ ? QVariant(held_) : QVariant();
        case Qt::AccessibleDescriptionRole:
            // The open or closed state is the view's, read through the
            // item's accessible state.
            if (!tree_) return {};
            // Tested before isFolder, as the holder is a folder too and would get the shorter
            // text. The depth is filled in before the caption, so a "%1" inside the caption is not
            // replaced.
            if (n == holder_)
                return QStringLiteral("Nivel %1, carpeta, contiene la selección: %2")
                    .arg(depth(r))
                    .arg(held_);
            return isFolder(n) ? QStringLiteral("Nivel %1, carpeta").arg(depth(r))
                               : QStringLiteral("Nivel %1").arg(depth(r));
        default:
            return {};
    }
}

QVariant QtTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The column shows no header; a screen reader names it by its tip, and
    // never by Qt's column number.
    if (orientation == Qt::Horizontal && section == 0 &&
        (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return tip_;
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags QtTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace rt
