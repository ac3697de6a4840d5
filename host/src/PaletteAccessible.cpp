/*
 * Marks a widget with a dynamic property and installs, once, an accessibility factory that reports
 * widgets so marked as combo boxes. For other objects it returns null, which leaves them to Qt's
 * remaining factories.
 */
#include "PaletteAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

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
