/*
 * Hooks into Qt's accessibility factories so that runtime client areas report a role that follows
 * their current state, worked out at each query rather than stored.
 */
#include "QtAccessibleRoles.h"

#include <QAccessibleWidget>

#include "QtWindowWidget.h"

namespace rt {
namespace {

constexpr const char* kOpenedOver = "tezraOpenedOver";

class QtWindowAccessible : public QAccessibleWidget {
  public:
    explicit QtWindowAccessible(QWidget* client) : QAccessibleWidget(client) {}

    // Asked each time: the same client area is a window, then docked.
    QAccessible::Role role() const override {
        if (!widget()->isWindow()) return QAccessible::Client;
        // An unmarked client lacks the property, which reads as false and gives Window.
        return widget()->property(kOpenedOver).toBool() ? QAccessible::Dialog : QAccessible::Window;
    }
};

QAccessibleInterface* windowRoles(const QString&, QObject* object) {
    // Null leaves other objects to Qt's remaining factories.
    auto* client = dynamic_cast<QtWindowWidget*>(object);
    return client ? new QtWindowAccessible(client) : nullptr;
}

}  // namespace

void installAccessibleRoles() {
    // The static's initialiser runs once, so repeated calls don't add the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(windowRoles);
        return true;
    }();
    (void)installed;
}

void markOpenedOver(QWidget* client) {
    client->setProperty(kOpenedOver, true);
}

}  // namespace rt
