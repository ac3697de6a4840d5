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
    connect(quit, &QAction::triggered, this, &QWidget::close);

    auto* show = new QAction(QStringLiteral("&Mostrar menú"), this);
    show->setToolTip(QStringLiteral("Vuelve a mostrar un menú oculto"));
    connect(show, &QAction::triggered, this, [this] { commands_.showMenu(); });

    auto* bring = new QAction(QStringLiteral("&Traer menú"), this);
    bring->setToolTip(QStringLiteral("Trae el menú al frente, flotante"));
    connect(bring, &QAction::triggered, this, [this] { commands_.bringMenu(); });

    QMenu* modules = menuBar()->addMenu(QStringLiteral("&Módulos"));
    modules->addAction(politicas);
    modules->addSeparator();
    modules->addAction(quit);
    QMenu* window = menuBar()->addMenu(QStringLiteral("&Ventana"));
    window->addAction(show);
    window->addAction(bring);
    new WindowList(window, commands_.openWindows, commands_.bringWindow);

    QToolBar* tools = addToolBar(QStringLiteral("Módulos"));
    tools->setObjectName(QStringLiteral("tools"));
    tools->setMovable(false);
    tools->addAction(politicas);

    auto* welcome = new QLabel(
        QStringLiteral("<h2>Suite de gestión</h2>"
                       "<p>Módulos &rsaquo; Politicas (Ctrl+P) abre el menú de políticas.</p>"
                       "<p>Ventana &rsaquo; Mostrar menú o Traer menú devuelve un menú "
                       "oculto.</p>"));
    welcome->setWordWrap(true);
    // The welcome keeps to the right half: the suite's windows open at the left.
    auto* work = new QWidget(this);
    auto* row = new QHBoxLayout(work);
    row->addStretch(1);
    row->addWidget(welcome, 1);
    setCentralWidget(work);

    actions_ = {politicas, show, bring};
    say(QStringLiteral("Listo"));
    // Room for the menu and, cascaded over it, the security definition.
    resize(960, 720);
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
    commands_.closeAsked();
}
