// menu-frame: loads the installed libtezra.so, initialises it, opens the
// policies menu on Qt's offscreen platform, closes it once it is on screen,
// and unloads the module. Exits 0 when all of that happened.

#include <dlfcn.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <iostream>

#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"
#include "classlib/INIClass.h"
#include "qt/QtBackend.h"
#include "runtime/Event.h"
#include "runtime/Thread.h"
#include "tezra.h"

namespace {

std::atomic<rt::ThreadNumber> menuThread{0};

// Closes the menu as soon as its first window is open.
class ClosingBackend : public rt::QtBackend {
  public:
    void windowOpened(const rt::Window& window) override {
        QtBackend::windowOpened(window);
        opened = true;
        QMetaObject::invokeMethod(
            this, [] { rt::postToThread(menuThread, rt::Event::close()); }, Qt::QueuedConnection);
    }
    std::atomic<bool> opened{false};
};

template <typename F>
F* entry(void* module, const char* name) {
    auto* found = reinterpret_cast<F*>(dlsym(module, name));
    if (!found) std::cerr << "menu-frame: " << TEZRA_MODULE << " has no " << name << "\n";
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    void* module = dlopen(TEZRA_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::cerr << "menu-frame: " << dlerror() << "\n";
        return 1;
    }
    auto* init = entry<decltype(TEZRA_INIT)>(module, "TEZRA_INIT");
    auto* kill = entry<decltype(TEZRA_KILL)>(module, "TEZRA_KILL");
    auto* treeApp = entry<decltype(TEZRA_TREEAPP)>(module, "TEZRA_TREEAPP");
    if (!init || !kill || !treeApp) return 1;

    ErrorStatusClass status;
    ErrorClass errors;
    errors.Init(status);
    INIClass ini;
    init(&errors, &ini);

    ClosingBackend qt;
    qt.setImageFolder(QString::fromUtf8(TEZRA_IMAGES));
    rt::setBackend(&qt);
    const rt::HookId hooks = rt::addThreadHooks(nullptr, [](rt::ThreadNumber) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    // A menu that never shows must not hold the run forever.
    QTimer::singleShot(30000, &app, [] {
        std::cerr << "menu-frame: the menu did not open and close within 30 s\n";
        std::_Exit(1);
    });
    menuThread = rt::startThread(treeApp, 1 << 20, "TEZRA_TREEAPP");
    if (menuThread == 0) {
        std::cerr << "menu-frame: the menu's thread could not be started\n";
        return 1;
    }
    app.exec();
    rt::waitForThreads(std::chrono::seconds(10));
    rt::removeThreadHooks(hooks);
    kill();
    rt::setBackend(nullptr);
    const bool unloaded = dlclose(module) == 0;
    std::cout << "menu-frame: the menu " << (qt.opened ? "opened and closed" : "never opened")
              << (unloaded ? "; the module is unloaded\n" : "; the module stayed loaded\n");
    return qt.opened && unloaded ? 0 : 1;
}
