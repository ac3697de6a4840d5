#pragma once

// A person at a running host, for the tests that run the whole host inside
// their own process: finds the policies menus among the suite's windows and
// works them with the mouse and keyboard through QTest, as
// host/tests/menu does with a menu of its own. GUI thread only.

#include <QModelIndex>
#include <QString>
#include <vector>

#include "runtime/Thread.h"
#include "runtime/Window.h"

class HostApp;
class HostFrame;
class QMessageBox;
class QTreeView;
class QWidget;

class HostUser {
  public:
    explicit HostUser(HostApp& host) : host_(host) {}

    struct Menu {
        rt::WindowId window;
        rt::ThreadNumber thread;
    };
    // The menus on screen, oldest first.
    std::vector<Menu> menus() const;
    // The newest window of the suite titled `title`, open or not yet shown;
    // 0 when there is none.
    rt::WindowId windowTitled(const QString& title) const;

    // The widget a window shows in, null once it has closed.
    QWidget* frameOf(rt::WindowId window) const;
    QWidget* control(rt::WindowId window, int number) const;
    // A button of the window by its caption, "&" included; null when none.
    QWidget* button(rt::WindowId window, const QString& caption) const;
    QTreeView* tree(rt::WindowId window) const;
    // Rows the tree shows, expanded or not.
    int visibleRows(rt::WindowId window) const;
    QModelIndex rowCaptioned(rt::WindowId window, const QString& caption) const;

    void click(QWidget* widget) const;
    // False when the tree has no such row to click.
    bool doubleClickRow(rt::WindowId window, const QString& caption) const;
    void search(rt::WindowId window, const QString& text) const;
    void altKey(rt::WindowId window, int key) const;

    // Ctrl+P's button on the frame's tool bar, as a person opens a menu.
    void openMenu() const;
    // "Mostrar menú" of the frame's "Ventana" menu: event 99999 to every menu.
    void showMenus() const;
    QString status() const;
    HostFrame* frame() const;

    // The box on screen, or null.
    static QMessageBox* box();

  private:
    HostApp& host_;
};
