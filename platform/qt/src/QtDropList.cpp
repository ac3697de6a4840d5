/*
 * Fills a combo box from snapshots and posts a person's choices as rows counted from 1. A choice
 * the window takes is noted in the echo, which later decides whether a snapshot's row may move the
 * selection.
 */
#include "QtDropList.h"

#include "QtConvert.h"

namespace rt {

QtDropList::QtDropList(int control, int dropRows, QtPost post, QWidget* parent)
    : QComboBox(parent), control_(control), post_(std::move(post)) {
    if (dropRows > 0) setMaxVisibleItems(dropRows);
    setInsertPolicy(QComboBox::NoInsert);
    // `activated` comes from a person's choice only, never from setCurrentIndex.
    connect(this, &QComboBox::activated, this, [this](int index) {
        Event e = Event::accepted(control_);
        e.row = index + 1;
        if (post_(e)) selection_.personChanged(e.row);
    });
}

void QtDropList::applySnapshot(const ControlSnapshot& control) {
    bool same = control.rows.size() == texts_.size();
    for (std::size_t i = 0; same && i < texts_.size(); ++i)
        same = control.rows[i].text == texts_[i];
    if (!same) {
        texts_.clear();
        QStringList items;
        for (const RowSnapshot& r : control.rows) {
            texts_.push_back(r.text);
            items.push_back(qtText(r.text));
        }
        clear();
        addItems(items);
    }
    const int row = control.selected;
    // Refilling the box loses its index, so the row is then set whatever the echo answers. take()
    // stands first because it must record every snapshot's row. Row 3 becomes index 2; a row
    // outside 1..count() selects nothing.
    if ((selection_.take(row) || !same) && currentIndex() != row - 1)
        setCurrentIndex(row >= 1 && row <= count() ? row - 1 : -1);
}

}  // namespace rt
