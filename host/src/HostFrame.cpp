/*
 * Builds the actions, menus, tool bar and welcome text once, then turns what a person triggers
 * into calls on commands_. Closing takes two passes: a close event is refused and passed on
 * through closeAsked until allowClose() has been called, after which the next one is accepted. The
 * favourites menu also asks and is answered: showing it calls favouritesWanted, and
 * showFavourites() replaces its entries.
 */
#include "HostFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

HostFrame::HostFrame(Commands commands) : commands_(std::move(commands)) {
    setWindowTitle(QStringLiteral("TEZRA - Suite"));
    setObjectName(QStringLiteral("frame"));

    auto* politicas = new QAction(QStringLiteral("&Politicas"), this);
    politicas->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // The frame's keys work from the suite's windows too, the menu included.
    politicas->setShortcutContext(Qt::ApplicationShortcut);
    politicas->setToolTip(QStringLiteral("Abre el menú de políticas (Ctrl+P)"));
    connect(politicas, &QAction::triggered, this, [this] { commands_.openMenu(); });

    auto* quit = new QAction(QStringLiteral("&Salir"), this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    // Goes through close(), and so through closeEvent(), which makes this the same request as
    // closing the frame by its title bar.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    auto* show = new QAction(QStringLiteral("&Mostrar menú"), this);
    show->setToolTip(QStringLiteral("Vuelve a mostrar un menú oculto"));
    connect(show, &QAction::triggered, this, [this] { commands_.showMenu(); });

    auto* bring = new QAction(QStringLiteral("&Traer menú"), this);
    bring->setToolTip(QStringLiteral("Trae el menú al frente, flotante"));
    connect(bring, &QAction::triggered, this, [this] { commands_.bringMenu(); });

    QAction* palette = paletteAction();

    QMenu* modules = menuBar()->addMenu(QStringLiteral("&Módulos"));
    modules->addAction(politicas);
    modules->addAction(palette);
    modules->addSeparator();
    modules->addAction(quit);
    QMenu* window = menuBar()->addMenu(QStringLiteral("&Ventana"));
    window->addAction(show);
    window->addAction(bring);
    new WindowList(window, commands_.openWindows, commands_.bringWindow);
    // Needs the window menu to exist already, since the favourites are inserted before it.
    addFavouritesMenu(window);

    QToolBar* tools = addToolBar(QStringLiteral("Módulos"));
    tools->setObjectName(QStringLiteral("tools"));
    tools->setMovable(false);
    tools->addAction(politicas);
    tools->addAction(palette);

    auto* welcome = new QLabel(
        QStringLiteral("<h2>Suite de gestión</h2>"
                       "<p>Módulos &rsaquo; Politicas (Ctrl+P) abre el menú de políticas.</p>"
                       "<p>Módulos &rsaquo; Ir a procedimiento… (Ctrl+Mayús+P) abre "
                       "cualquier procedimiento por su nombre.</p>"
                       "<p>Ventana &rsaquo; Mostrar menú o Traer menú devuelve un menú "
                       "oculto.</p>"));
    welcome->setWordWrap(true);
    // The welcome keeps to the right half: the suite's windows open at the left.
    auto* work = new QWidget(this);
    auto* row = new QHBoxLayout(work);
    // The empty stretch and the welcome have equal factors, so each gets about half the width:
    // some 480 of the 960 pixels set below.
    row->addStretch(1);
    row->addWidget(welcome, 1);
    setCentralWidget(work);

    // Appended, not assigned: paletteAction() and addFavouritesMenu() have already put their own
    // actions in the list. The quit action is left out, so closing() doesn't disable it.
    actions_.insert(actions_.end(), {politicas, show, bring});
    say(QStringLiteral("Listo"));
    // Room for the menu and, cascaded over it, the security definition.
    resize(960, 720);
}

QAction* HostFrame::paletteAction() {
    auto* palette = new QAction(QStringLiteral("&Ir a procedimiento…"), this);
    // Not Ctrl+K: the entries take it for their own editing.
    palette->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    palette->setShortcutContext(Qt::ApplicationShortcut);
    palette->setToolTip(QStringLiteral(
        "Abre cualquier procedimiento escribiendo parte de su nombre (Ctrl+Mayús+P)"));
    connect(palette, &QAction::triggered, this, [this] { commands_.openPalette(); });
    actions_.push_back(palette);
    return palette;
}

void HostFrame::addFavouritesMenu(QMenu* before) {
    favourites_ = new QMenu(QStringLiteral("&Favoritos"), this);
    menuBar()->insertMenu(before->menuAction(), favourites_);
    // The menu's own action stands for the whole menu here. Its entries are replaced at each
    // showing, so pointers to them would not stay valid in the list.
    actions_.push_back(favourites_->menuAction());
    // Read afresh each time, since the rights may have changed: until the
    // answer comes the menu lists none, so none that may no longer start.
    connect(favourites_, &QMenu::aboutToShow, this, [this] {
        // The note goes in before the request, so that an answer given within the call is not
        // overwritten by it.
        showFavourites({}, QStringLiteral("Cargando…"));
        commands_.favouritesWanted();
    });
    showFavourites({}, QStringLiteral("Cargando…"));
}

void HostFrame::showFavourites(const std::vector<Favourite>& favourites, const QString& note) {
    // Deletes the entries the menu made itself, and their connections with them.
    favourites_->clear();
    for (const Favourite& f : favourites) {
        QAction* start = favourites_->addAction(f.caption);
        // The favourite is captured by value, since the caller's vector may be gone by the time
        // the entry is chosen.
        connect(start, &QAction::triggered, this,
                [this, f] { commands_.startFavourite(f.key, f.caption); });
    }
    // The note is disabled so that it reads as text and can't be chosen.
    if (favourites.empty()) favourites_->addAction(note)->setEnabled(false);
}

void HostFrame::say(const QString& text) {
    statusBar()->showMessage(text);
}

void HostFrame::closing() {
    for (QAction* a : actions_) a->setEnabled(false);
    say(QStringLiteral("Cerrando…"));
}

void HostFrame::closeEvent(QCloseEvent* event) {
    if (closeAllowed_) {
        event->accept();
        return;
    }
    // The suite shuts down first; the host closes the frame afterwards.
    event->ignore();
    // Runs for each refused close, so it can be called more than once before the frame goes.
    commands_.closeAsked();
}
