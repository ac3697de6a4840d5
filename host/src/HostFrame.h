#pragma once

// The suite's frame as a person sees it: the menus "Módulos", "Favoritos"
// and "Ventana" (which lists the suite's open windows), a tool bar and a
// status bar. It shows and asks; what its commands do is the host's. Closing
// it asks the host, which closes it once the suite has shut down. GUI thread
// only.

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "WindowList.h"

class QAction;
class QMenu;

class HostFrame : public QMainWindow {
  public:
    struct Commands {
        std::function<void()> openMenu;   // start the policies menu
        std::function<void()> showMenu;   // show a hidden menu (event 99999)
        std::function<void()> bringMenu;  // bring the menu back (event 1024)
        std::function<void()> closeAsked;
        WindowList::Windows openWindows;  // the suite's windows "Ventana" lists
        WindowList::Bring bringWindow;    // one of them chosen there
        // The palette, "Módulos › Ir a procedimiento…".
        std::function<void()> openPalette;
        // The "Favoritos" menu is about to show: showFavourites() fills it.
        std::function<void()> favouritesWanted;
        std::function<void(const std::string& key, const QString& caption)> startFavourite;
    };

    // A favourite as the "Favoritos" menu lists it; the key is Windows-1252.
    struct Favourite {
        std::string key;
        QString caption;
    };

    explicit HostFrame(Commands commands);

    // Shows the text in the status bar until the next one.
    void say(const QString& text);
    // The frame is closing: its commands are off, and the next close is done.
    void closing();
    void allowClose() { closeAllowed_ = true; }
    // Fills the "Favoritos" menu with the favourites, or with `note` alone
    // when there are none to choose.
    void showFavourites(const std::vector<Favourite>& favourites, const QString& note);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QAction* paletteAction();
    void addFavouritesMenu(QMenu* before);

    Commands commands_;
    std::vector<QAction*> actions_;
    bool closeAllowed_ = false;
    QMenu* favourites_ = nullptr;
};
