#include "MenuSide.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "BenchApplication.h"
#include "koblib.h"
#include "kvor.h"
#include "qt/QtBackend.h"
#include "runtime/Event.h"

namespace {

using namespace std::chrono_literals;

// The stack the demo host asks for; the runtime raises it to its floor.
constexpr std::size_t kMenuStack = 25000;
constexpr int kTreeList = 1;  // ?LIST1
// The demo host's default application, and a user of the benchmark's own so
// that the figures do not depend on who runs it.
constexpr std::string_view kApplication = "TEZRA";
constexpr std::string_view kUser = "benchmark";

[[noreturn]] void fail(const std::string& why) {
    std::cerr << "bench_qt_menu: " << why << "\n";
    std::exit(1);
}

void setFolder(const char* variable, const QString& folder) {
    if (!QDir().mkpath(folder)) fail("cannot make " + folder.toStdString());
    setenv(variable, QFile::encodeName(folder).constData(), 1);
}

}  // namespace

MenuSide::MenuSide(BenchApplication& app, const QString& library, const QString& imageFolder,
                   const QString& dataFolder)
    : app_(app) {
    const QDir data(dataFolder);
    setFolder("XDG_DATA_HOME", data.filePath(QStringLiteral("data")));
    setFolder("XDG_CONFIG_HOME", data.filePath(QStringLiteral("config")));
    unsetenv("KOBLIB_STORE");

    frame_.setWindowTitle(QStringLiteral("Suite"));
    frame_.resize(800, 600);
    if (!app_.showPainted(frame_, 10s)) fail("the frame did not show");

    backend_ = std::make_unique<rt::QtBackend>();
    backend_->setImageFolder(imageFolder);
    backend_->setHostFrame(&frame_);
    rt::setBackend(backend_.get());

    library_ = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) fail(std::string("cannot load the menu: ") + dlerror());
    auto init = reinterpret_cast<void (*)(ErrorClass*, INIClass*)>(dlsym(library_, "TEZRA_INIT"));
    treeApp_ = reinterpret_cast<Entry>(dlsym(library_, "TEZRA_TREEAPP"));
    kill_ = reinterpret_cast<Entry>(dlsym(library_, "TEZRA_KILL"));
    if (!init || !treeApp_ || !kill_) fail(library.toStdString() + " lacks an entry point");
    ini_.Init(QFile::encodeName(data.filePath(QStringLiteral("suite.ini"))).toStdString());
    init(&errors_, &ini_);
    setGlobals();
}

void MenuSide::setGlobals() {
    // KVOR and KOBLIB come with the menu's library, as they do in the host.
    auto setText =
        reinterpret_cast<void (*)(int, const char*, std::size_t)>(dlsym(library_, "KVOR_SetText"));
    auto userGroup = reinterpret_cast<KobAnswer (*)(KobText)>(dlsym(library_, "KOBLIB_UserGroup"));
    if (!setText || !userGroup) fail("the menu's library does not reach KVOR and KOBLIB");
    setText(KOB_APLICACION, kApplication.data(), kApplication.size());
    setText(KOB_USUARIO, kUser.data(), kUser.size());
    // A user the store does not know keeps the group blank, as in the host.
    const KobAnswer group = userGroup(KobText{kUser.data(), kUser.size()});
    if (group.size > 0 && group.size <= sizeof group.text)
        setText(KOB_GRUPO, group.text, group.size);
}

MenuSide::~MenuSide() {
    // A window still open is closed as the person would close it.
    if (rt::runningThreads() > 0) rt::postToThread(thread_, rt::Event::close());
    if (!rt::waitForThreads(std::chrono::milliseconds(10s)))
        std::cerr << "bench_qt_menu: the menu's thread did not end\n";
    app_.runFor(100ms);  // the window's widgets go on the GUI thread
    kill_();
    rt::setBackend(nullptr);
    backend_.reset();
    dlclose(library_);
    while (rt::takeNotification()) {
    }
}

void MenuSide::open() {
    thread_ = rt::startThread(treeApp_, kMenuStack, "TEZRA_TREEAPP");
    if (thread_ == 0) fail("cannot start the menu's thread");
}

bool MenuSide::close(QWidget* window, std::chrono::milliseconds timeout) {
    const QPointer<QWidget> shown(window);
    rt::postToThread(thread_, rt::Event::close());
    const bool gone = app_.waitUntil([&] { return !shown && rt::runningThreads() == 0; }, timeout);
    // The menu tells thread 1 each time it opens; nothing here reads that.
    while (rt::takeNotification()) {
    }
    return gone;
}

void MenuSide::selectRow(QTreeView&, const QModelIndex&, int row) {
    rt::Event e = rt::Event::newSelection(kTreeList);
    e.row = row;
    rt::postToThread(thread_, std::move(e));
}
