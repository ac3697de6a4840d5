#include "WindowList.h"

#include <QAction>
#include <QMenu>

WindowList::WindowList(QMenu* menu, Windows windows, Bring bring)
    : QObject(menu), menu_(menu), windows_(std::move(windows)), bring_(std::move(bring)) {
    menu_->addSeparator();
    connect(menu_, &QMenu::aboutToShow, this, [this] { refresh(); });
}

QString WindowList::entryText(int number, const QString& title) {
    constexpr int kDigits = 9;
    // A title's own '&' is shown, not taken for a key; a tab would start
    // the entry's shortcut column.
    QString shown = title;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
    return (number <= kDigits ? QStringLiteral("&%1 %2") : QStringLiteral("%1 %2"))
        .arg(QString::number(number), shown);
}

void WindowList::refresh() {
    for (QAction* a : listed_) delete a;
    listed_.clear();
    const std::vector<ListedWindow> windows = windows_();
    if (windows.empty()) {
        QAction* none = menu_->addAction(QStringLiteral("(ninguna ventana abierta)"));
        none->setEnabled(false);
        listed_.push_back(none);
        return;
    }
    int number = 0;
    for (const ListedWindow& w : windows) {
        QAction* entry = menu_->addAction(entryText(++number, w.title));
        // Said in the status bar while the entry is highlighted, which Qt
        // would otherwise leave blank.
        entry->setStatusTip(QStringLiteral("Trae «%1» al frente").arg(w.title));
        connect(entry, &QAction::triggered, this, [this, id = w.id] { bring_(id); });
        listed_.push_back(entry);
    }
}
