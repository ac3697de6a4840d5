#pragma once

// The suite's open windows at the foot of the frame's "Ventana" menu, below
// a separator, numbered as desktop window menus number them ("&1 Politicas",
// the digit its key), made afresh each time the menu is about to show.
// Choosing one asks to bring that window to the front. GUI thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "runtime/Event.h"

class QAction;
class QMenu;

struct ListedWindow {
    rt::WindowId id = 0;
    QString title;
};

class WindowList : public QObject {
  public:
    using Windows = std::function<std::vector<ListedWindow>()>;
    using Bring = std::function<void(rt::WindowId)>;

    // Belongs to `menu`, whose entries so far stay above the list.
    WindowList(QMenu* menu, Windows windows, Bring bring);

    // The entry of the `number`th window (from 1): only the first nine have
    // a digit key, as there are nine digits.
    static QString entryText(int number, const QString& title);

  private:
    void refresh();

    QMenu* menu_;
    Windows windows_;
    Bring bring_;
    std::vector<QAction*> listed_;
};
