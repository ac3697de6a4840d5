// bare-tree-window: the bare Qt program the menu's speed is measured against,
// on its own: a main window with the tree window above it, until it is
// closed. With --screenshot FILE it saves a picture of the tree window's
// first frame instead and exits, to compare with the menu's.

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <cstring>
#include <iostream>

#include "BareTreeWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString images = QDir(QCoreApplication::applicationDirPath())
                         .filePath(QStringLiteral("../share/tezra/images"));
    QString screenshot;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--images") && i + 1 < args.size()) {
            images = args[++i];
        } else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            screenshot = args[++i];
        } else {
            std::cerr << "usage: bare-tree-window [--images FOLDER] [--screenshot FILE]\n";
            return 2;
        }
    }
    QMainWindow frame;
    frame.resize(800, 600);
    frame.show();
    BareTreeWindow window(images, &frame);
    window.show();
    window.activateWindow();
    if (screenshot.isEmpty()) return app.exec();
    QCoreApplication::processEvents();
    if (!window.grab().save(screenshot)) {
        std::cerr << "bare-tree-window: cannot save " << screenshot.toStdString() << "\n";
        return 1;
    }
    std::cout << screenshot.toStdString() << "\n";
    return 0;
}
