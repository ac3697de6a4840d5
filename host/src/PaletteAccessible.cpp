#include "PaletteAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {

constexpr const char* kCombo = "tezraPaletteCombo";

QAccessibleInterface* comboRole(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->property(kCombo).toBool()) return nullptr;
    return new QAccessibleWidget(widget, QAccessible::ComboBox);
}

}  // namespace

void markAsPaletteCombo(QWidget* box) {
    static const bool installed = [] {
        QAccessible::installFactory(comboRole);
        return true;
    }();
    (void)installed;
    box->setProperty(kCombo, true);
}

void announceHighlighted(QAbstractItemView* list, int row) {
    // A list of one column numbers its accessible children by row.
    QAccessibleEvent focus(list, QAccessible::Focus);
    focus.setChild(row);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent selection(list, QAccessible::Selection);
    selection.setChild(row);
    QAccessible::updateAccessibility(&selection);
}
