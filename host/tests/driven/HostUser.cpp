/*
 * Works the host's windows from inside its own process: it finds widgets by title, caption or
 * control number and sends them QTest clicks and keys. The lookups go through the host's testing
 * accessors and answer null, 0, an empty value or an invalid index when something is not there.
 * Except for doubleClickRow, the actions then do nothing and report nothing, so a test has to look
 * at the effect.
 */
#include "HostUser.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "HostApp.h"
#include "HostFrame.h"
#include "qt/QtBackend.h"
#include "tezra_protocol.h"

namespace {

const QString kMenuTitle = QStringLiteral("Politicas");

// The text is compared whole, mnemonic ampersand included, so "&Politicas" matches and "Politicas"
// does not.
QAction* frameAction(HostFrame* frame, const QString& text) {
    for (QAction* a : frame->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace

std::vector<HostUser::Menu> HostUser::menus() const {
    std::vector<Menu> shown;
    rt::QtBackend* qt = host_.qtForTesting();
    if (!qt) return shown;
    for (const auto& w : host_.openWindowsForTesting()) {
        const QWidget* frame = qt->frameOf(w.id);
        // A hidden menu stays in the host's list of open windows but is left out here.
        if (frame && frame->isVisible() && frame->windowTitle() == kMenuTitle)
            shown.push_back({w.id, w.thread});
    }
    return shown;
}

rt::WindowId HostUser::windowTitled(const QString& title) const {
    rt::QtBackend* qt = host_.qtForTesting();
    if (!qt) return 0;
    const auto open = host_.openWindowsForTesting();
    // Searched from the back, so that of several windows with one title the last in the list is
    // answered. Unlike in menus(), a hidden window counts.
    for (auto w = open.rbegin(); w != open.rend(); ++w)
        if (const QWidget* frame = qt->frameOf(w->id); frame && frame->windowTitle() == title)
            return w->id;
    return 0;
}

QWidget* HostUser::frameOf(rt::WindowId window) const {
    rt::QtBackend* qt = host_.qtForTesting();
    return qt ? qt->frameOf(window) : nullptr;
}

QWidget* HostUser::button(rt::WindowId window, const QString& caption) const {
    if (QWidget* frame = frameOf(window))
        for (QAbstractButton* b : frame->findChildren<QAbstractButton*>())
            if (b->text() == caption) return b;
    return nullptr;
}

QWidget* HostUser::control(rt::WindowId window, int number) const {
    rt::QtBackend* qt = host_.qtForTesting();
    return qt ? qt->control(window, number) : nullptr;
}

QTreeView* HostUser::tree(rt::WindowId window) const {
    return qobject_cast<QTreeView*>(control(window, LIST1));
}

int HostUser::visibleRows(rt::WindowId window) const {
    const QTreeView* view = tree(window);
    if (!view) return 0;
    int n = 0;
    // indexBelow steps through expanded rows only: a folder with three plain rows counts 1
    // collapsed and 4 expanded. An empty model gives an invalid first index, and so 0.
    for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->indexBelow(i)) ++n;
    return n;
}

QModelIndex HostUser::rowCaptioned(rt::WindowId window, const QString& caption) const {
    const QTreeView* view = tree(window);
    if (!view) return {};
    // The search covers collapsed folders too, so a row found here may have no place on screen. It
    // stops at the first match.
    const auto found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, caption, 1,
                                            Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.front();
}

void HostUser::click(QWidget* widget) const {
    if (widget) QTest::mouseClick(widget, Qt::LeftButton);
}

bool HostUser::doubleClickRow(rt::WindowId window, const QString& caption) const {
    QTreeView* view = tree(window);
    const QModelIndex row = rowCaptioned(window, caption);
    if (!view || !row.isValid()) return false;
    const QRect at = view->visualRect(row);
    if (at.isEmpty()) return false;  // inside a collapsed folder
    // The events go to the viewport because visualRect answers in the viewport's coordinates, not
    // the view's.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at.center());
    return true;
}

void HostUser::search(rt::WindowId window, const QString& text) const {
    auto* entry = qobject_cast<QLineEdit*>(control(window, LOC_FIND));
    if (!entry) return;
    entry->setFocus();
    // With the old text selected, the typed text replaces it instead of being added to it.
    entry->selectAll();
    QTest::keyClicks(entry, text);
    QTest::keyClick(entry, Qt::Key_Return);
}

void HostUser::altKey(rt::WindowId window, int key) const {
    if (QTreeView* view = tree(window)) {
        view->setFocus();
        QTest::keyClick(view, static_cast<Qt::Key>(key), Qt::AltModifier);
    }
}

void HostUser::openMenu() const {
    HostFrame* frame = host_.frameForTesting();
    QAction* open = frame ? frameAction(frame, QStringLiteral("&Politicas")) : nullptr;
    if (!open) return;
    // Clicks the tool bar's own button instead of triggering the action. widgetForAction is null
    // for a tool bar without the action, and the next one is tried.
    for (QToolBar* tools : frame->findChildren<QToolBar*>())
        if (QWidget* button = tools->widgetForAction(open)) {
            click(button);
            return;
        }
}

void HostUser::showMenus() const {
    // Triggered directly, with no menu opened; Qt ignores the trigger if the action is disabled.
    if (HostFrame* frame = host_.frameForTesting())
        if (QAction* show = frameAction(frame, QStringLiteral("&Mostrar menú"))) show->trigger();
}

QString HostUser::status() const {
    HostFrame* frame = host_.frameForTesting();
    // An empty answer means either no frame or no message showing.
    return frame ? frame->statusBar()->currentMessage() : QString();
}

HostFrame* HostUser::frame() const {
    return host_.frameForTesting();
}

QMessageBox* HostUser::box() {
    // Null when no modal widget is active, and also when the active one is not a message box.
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}
