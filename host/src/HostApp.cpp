#include "HostApp.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "EventWatch.h"
#include "PaletteBox.h"
#include "ScreenGrab.h"
#include "SuiteName.h"
#include "classlib/INIClass.h"
#include "runtime/Event.h"
#include "runtime/HandOver.h"
#include "runtime/Journal.h"
#include "runtime/Text.h"
#include "tezra_protocol.h"

namespace {

using namespace std::chrono_literals;

// The suite's usual request for a procedure's thread; the runtime raises it
// to its own floor.
constexpr std::size_t kMenuStack = 25000;
constexpr auto kShutdownWait = 10s;
constexpr auto kScreenshotWait = 30s;
constexpr const char* kDefaultApplication = "TEZRA";

std::string loginName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    for (const char* name : {"LOGNAME", "USER"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "usuario";
}

bool contains(const std::vector<rt::ThreadNumber>& threads, rt::ThreadNumber thread) {
    return std::find(threads.begin(), threads.end(), thread) != threads.end();
}

// Restored if minimised, raised and given the focus, as a person expects
// of a window asked for by name.
void toFront(QWidget* shown) {
    QWidget* top = shown->window();
    if (top->isMinimized()) top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    shown->raise();
    shown->activateWindow();
}

// What the status bar says of a start by key, naming the row by its caption.
QString startSaid(StartOutcome outcome, const QString& caption) {
    switch (outcome) {
        case StartOutcome::Started:
            return QStringLiteral("Abierto: %1").arg(caption);
        case StartOutcome::NotOffered:
            return QStringLiteral(
                       "No se abrió «%1»: ya no está en su menú (sin permiso, o retirado)")
                .arg(caption);
        case StartOutcome::NoRows:
            return QStringLiteral(
                       "No se abrió «%1»: sin permiso para %2, o sin acceso a la seguridad")
                .arg(caption, QLatin1String(tezra::kMenuProcedure));
        case StartOutcome::DidNotStart:
            break;
    }
    return QStringLiteral("No se pudo iniciar «%1»").arg(caption);
}

QString fromPath(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace

HostApp::HostApp(const Settings& settings, INIClass& ini, std::string programFolder)
    : settings_(settings), ini_(ini), programFolder_(std::move(programFolder)) {}

HostApp::~HostApp() {
    if (waiter_.joinable()) waiter_.join();
    storeQueue_.stop();  // its jobs ask the suite: done before the suite goes
    if (hooks_) rt::removeThreadHooks(hooks_);
    rt::setNotificationObserver(nullptr);
    rt::setJournalFailureHandler(nullptr);
    // Reached without a shutdown only when the start failed, before any
    // thread of the suite could run.
    if (initialised_ && rt::runningThreads() == 0) {
        suite_.kill();
        suite_.close();
    }
    delete boxCloser_;
    if (backend_) rt::setBackend(nullptr);
    backend_.reset();
    qt_.reset();
    frame_.reset();
    rt::closeJournal();
}

std::vector<HostBackend::OpenWindow> HostApp::openWindowsForTesting() const {
    return backend_ ? backend_->openWindows() : std::vector<HostBackend::OpenWindow>{};
}

bool HostApp::fail(const std::string& message) {
    std::cerr << "tezra-host: " << message << std::endl;
    exitCode_ = 1;
    return false;
}

void HostApp::onGui(std::function<void()> work) {
    QMetaObject::invokeMethod(&gui_, std::move(work), Qt::QueuedConnection);
}

bool HostApp::start() {
    if (const rt::ThreadNumber me = rt::currentThread(); me != 1)
        return fail("the frame must run on the runtime's thread 1, not on thread " +
                    std::to_string(me));
    // A journal that reaches the file-size limit, or a pipe whose reader
    // has gone, must fail its write, which the host reports, rather than
    // kill the host with a signal in the middle of the suite's work.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    if (auto journal = settings_.value(Setting::Journal); journal && !rt::openJournal(*journal))
        return fail("cannot open the journal " + *journal +
                    " (does its folder exist, may it be written, and is it not a link?)");
    // The suite user is added once the settings have settled it.
    journalContext_ = rt::processJournalContext();
    rt::setJournalContext(journalContext_);
    rt::setJournalFailureHandler([this](const std::string& reason) {
        // Said and kept at once, on the thread whose write failed: a write
        // of the shutdown itself may fail after the event loop's last turn.
        journalFailed_ = true;
        std::cerr << "tezra-host: " << reason << "; shutting down" << std::endl;
        onGui([this] {
            shutDown(1);
            // After the shutdown's own word, so that this one stays.
            if (frame_) frame_->say(QStringLiteral("No se puede escribir el registro; cerrando"));
        });
    });

    // KOBLIB reads its settings when it loads, so they go first. The store
    // may carry a password, so it is handed over in memory; none withdraws
    // what an earlier host of this process handed over.
    rt::handOver("KOBLIB_STORE", settings_.value(Setting::Store));
    if (auto help = settings_.value(Setting::HelpDir)) setenv("ZUR_HELP_DIR", help->c_str(), 1);
    const std::string library = settings_.valueOr(
        Setting::Library, programFolder_ + "/../" TEZRA_LIBRARY_FOLDER "/" TEZRA_LIBRARY_NAME);
    if (!suite_.open(library)) return fail(suite_.error());
    if (!setGlobals()) return false;
    errors_.Init(status_);
    suite_.init(&errors_, &ini_);
    initialised_ = true;

    frame_ = std::make_unique<HostFrame>(HostFrame::Commands{
        .openMenu = [this] { openMenu(); },
        .showMenu =
            [this] {
                postToMenus(tezra::kShowMenuEvent);
                raiseMenus();
            },
        .bringMenu = [this] { postToMenus(tezra::kBringBackMenuEvent); },
        .closeAsked = [this] { shutDown(0); },
        .openWindows = [this] { return listedWindows(); },
        .bringWindow = [this](rt::WindowId window) { bringForward(window); },
        .openPalette = [this] { openPalette(); },
        .favouritesWanted = [this] { fillFavourites(); },
        .startFavourite =
            [this](const std::string& key, const QString& caption) {
                startByKey(key, caption, StartedFrom::Favourite);
            },
    });
    preparePalette();
    qt_ = std::make_unique<rt::QtBackend>();
    qt_->setHostFrame(frame_.get());
    qt_->setPlacement([this](QWidget* window) { place(window); });
    const auto images = std::filesystem::weakly_canonical(std::filesystem::path(programFolder_) /
                                                          "../share/tezra/images");
    qt_->setImageFolder(fromPath(images.string()));
    backend_ = std::make_unique<HostBackend>(*qt_, [this](rt::WindowId w, rt::ThreadNumber t) {
        onGui([this, w, t] { windowWaited(w, t); });
    });
    rt::setBackend(backend_.get());
    rt::setNotificationObserver([this](rt::ThreadNumber to, const rt::Notification&) {
        if (to == tezra::kApplicationThread) onGui([this] { takeNotifications(); });
    });
    hooks_ = rt::addThreadHooks(
        nullptr, [this](rt::ThreadNumber t) { onGui([this, t] { threadEnded(t); }); },
        [this](rt::ThreadNumber, std::string_view entryPoint) {
            // Told on the starting thread, before that thread can end.
            onGui([this, starter = rt::currentThread(), name = std::string(entryPoint)] {
                launched(starter, name);
            });
        });
    frame_->show();

    if (settings_.given(Setting::Screenshot)) {
        shot_ = Shot::Waiting;
        shotTimeout_.setSingleShot(true);
        QObject::connect(&shotTimeout_, &QTimer::timeout, &gui_, [this] {
            std::cerr << "tezra-host: the menu was not on screen within "
                      << std::chrono::seconds(kScreenshotWait).count() << " s; no screenshot saved"
                      << std::endl;
            shutDown(1);
        });
        shotTimeout_.start(kScreenshotWait);
    }
    if (!settings_.given(Setting::NoMenu))
        openMenuOnceTheFrameIsShown();
    else if (shot_ == Shot::Waiting)
        screenshotWhenPainted(frame_.get());
    return true;
}

std::string HostApp::suiteText(const char* what, const std::string& utf8, std::size_t width) const {
    std::string text = rt::fromUtf8(utf8);
    if (rt::toUtf8(text) != utf8)
        std::cerr << "tezra-host: " << what
                  << " has characters the suite cannot hold; they become '?'" << std::endl;
    if (text.size() > width) {
        text.resize(width);
        std::cerr << "tezra-host: " << what << " is longer than " << width
                  << " characters; the suite keeps \"" << rt::toUtf8(text) << "\"" << std::endl;
    }
    return text;
}

std::size_t HostApp::widthOf(KvorText global) const {
    const std::size_t w = suite_.textWidth(global);
    return w ? w : kKvorNulTextCapacity;
}

std::optional<std::string> HostApp::nameFor(KvorText global, const char* label, Setting setting,
                                            const std::string& fallback,
                                            const char* fallbackSource) {
    const auto given = settings_.value(setting);
    SuiteName name = suiteName(label, given ? settings_.sourceOf(setting) : fallbackSource,
                               given ? *given : fallback, widthOf(global));
    if (!name.cp1252) {
        fail(name.refusal);
        return std::nullopt;
    }
    suite_.setText(global, *name.cp1252);
    return name.cp1252;
}

bool HostApp::setGlobals() {
    auto set = [&](KvorText global, const char* what, const std::string& utf8) {
        suite_.setText(global, suiteText(what, utf8, widthOf(global)));
    };
    auto application = nameFor(KOB_APLICACION, "application", Setting::Application,
                               kDefaultApplication, "the default");
    if (!application) return false;
    application_ = *application;
    auto user = nameFor(KOB_USUARIO, "user", Setting::User, loginName(), "the login name");
    if (!user) return false;
    // On a server store the server says who the user is, not the desk.
    if (auto server = suite_.serverUser()) {
        if (settings_.value(Setting::User) && *server != *user)
            std::cerr << "tezra-host: the security server knows this desk as \""
                      << rt::toUtf8(*server) << "\", not \"" << rt::toUtf8(*user)
                      << "\"; the suite runs as \"" << rt::toUtf8(*server) << "\"" << std::endl;
        user = std::move(*server);
        suite_.setText(KOB_USUARIO, *user);
    }
    user_ = *user;
    journalContext_.suiteUser = *user;
    rt::setJournalContext(journalContext_);
    if (settings_.given(Setting::Group)) {
        if (!nameFor(KOB_GRUPO, "group", Setting::Group, "", "")) return false;
    } else if (auto stored = suite_.userGroup(*user)) {
        suite_.setText(KOB_GRUPO, *stored);
    }
    if (auto boton = settings_.value(Setting::Boton)) set(GLO_BOTON, "--boton", *boton);
    if (auto hide = settings_.value(Setting::HideTree)) set(KOB_OCULTAARBOL, "--hide-tree", *hide);
    if (auto proceso = settings_.value(Setting::Proceso)) set(KOB_PROCESO, "--proceso", *proceso);
    set(KOB_CNFOPCION, "--version-text", settings_.valueOr(Setting::VersionText, TEZRA_VERSION));
    return true;
}

void HostApp::openMenu() {
    if (closing_) return;
    const rt::ThreadNumber thread = rt::startThread(suite_.menu(), kMenuStack, "TEZRA_TREEAPP");
    if (thread == 0) {
        std::cerr << "tezra-host: the menu's thread could not be started" << std::endl;
        frame_->say(QStringLiteral("No se pudo iniciar el menú"));
        if (shot_ == Shot::Waiting && menus_.empty()) shutDown(1);
        return;
    }
    menus_.push_back(thread);
    frame_->say(QStringLiteral("Abriendo el menú…"));
}

void HostApp::openMenuOnceTheFrameIsShown() {
    // The menu is placed over the frame's work area, so it waits until the
    // window manager has put the frame where it stays.
    new EventWatch(frame_->windowHandle(), QEvent::Expose, [this](QObject* window, QEvent*) {
        if (!static_cast<QWindow*>(window)->isExposed()) return true;
        QTimer::singleShot(0, &gui_, [this] { openMenu(); });
        return false;
    });
}

void HostApp::postToMenus(int eventNumber) {
    if (menus_.empty()) {
        frame_->say(QStringLiteral("No hay ningún menú abierto"));
        return;
    }
    if (eventNumber == tezra::kBringBackMenuEvent) suite_.setWindowRequest(1);
    for (rt::ThreadNumber thread : menus_) rt::postToThread(thread, rt::Event::user(eventNumber));
}

void HostApp::raiseMenus() {
    // Event 99999 only shows a menu; a person who asks for it wants it in
    // front too. A hidden one comes to the front when it appears.
    for (const auto& w : backend_->openWindows()) {
        if (!contains(menus_, w.thread)) continue;
        if (QWidget* shown = qt_->frameOf(w.id); shown && shown->isVisible()) toFront(shown);
    }
}

std::vector<ListedWindow> HostApp::listedWindows() const {
    std::vector<ListedWindow> listed;
    if (closing_ || !backend_) return listed;
    // The menus too: bringing one forward is as useful as a procedure.
    for (const auto& w : backend_->openWindows())
        if (!w.title.empty()) listed.push_back({w.id, QString::fromStdString(rt::toUtf8(w.title))});
    return listed;
}

void HostApp::bringForward(rt::WindowId window) {
    if (closing_) return;
    const auto open = backend_->openWindows();
    const auto chosen = std::find_if(
        open.begin(), open.end(), [&](const HostBackend::OpenWindow& w) { return w.id == window; });
    QWidget* shown = chosen == open.end() ? nullptr : qt_->frameOf(window);
    if (!shown) {
        frame_->say(QStringLiteral("Esa ventana ya se cerró"));
        return;
    }
    if (shown->isVisible()) {
        toFront(shown);
    } else if (contains(menus_, chosen->thread)) {
        // A hidden menu shows through its own event, and comes to the front
        // as it appears; a window not drawn yet appears in front anyway.
        rt::post(window, rt::Event::user(tezra::kShowMenuEvent));
    }
}

void HostApp::launched(rt::ThreadNumber starter, const std::string& entryPoint) {
    // The palette's starts, and whatever the procedures start in turn, are
    // not the tree's.
    if (closing_ || !recordTreeStarts_ || !contains(menus_, starter)) return;
    treeStarts_.started(entryPoint);
}

void HostApp::takeNotifications() {
    while (auto n = rt::takeNotification()) {
        if (closing_) continue;
        switch (n->code) {
            case tezra::kMenuStartedNotification:
                frame_->say(QStringLiteral("Menú iniciado"));
                break;
            case tezra::kMenuHiddenNotification:
                menuHidden(static_cast<rt::ThreadNumber>(n->parameter));
                break;
            default:
                frame_->say(QStringLiteral("Aviso %1 del hilo %2 (parámetro %3)")
                                .arg(n->code)
                                .arg(n->from)
                                .arg(static_cast<qlonglong>(n->parameter)));
        }
    }
}

void HostApp::menuHidden(rt::ThreadNumber procedure) {
    // The notification names only the procedure's thread; a person knows
    // the procedure by its window's title, which it has once it waits.
    announced_ = 0;
    if (procedure == 0) {
        frame_->say(QStringLiteral("Menú oculto; ningún procedimiento iniciado"));
        return;
    }
    for (const auto& w : backend_->openWindows())
        if (w.thread == procedure && !w.title.empty()) {
            sayOpened(w.title);
            return;
        }
    announced_ = procedure;
    frame_->say(QStringLiteral("Menú oculto; abriendo el procedimiento…"));
}

void HostApp::sayOpened(const std::string& title) {
    frame_->say(
        QStringLiteral("Menú oculto; abierto: %1").arg(QString::fromStdString(rt::toUtf8(title))));
}

void HostApp::windowWaited(rt::WindowId window, rt::ThreadNumber thread) {
    if (thread == announced_ && !closing_) {
        for (const auto& w : backend_->openWindows())
            if (w.id == window && !w.title.empty()) {
                announced_ = 0;
                sayOpened(w.title);
            }
    }
    if (!contains(menus_, thread)) return;
    if (!contains(waited_, thread)) waited_.push_back(thread);
    if (shot_ != Shot::Waiting || closing_) return;
    // Gone already: a later window of a menu, or the timeout, decides.
    if (QWidget* client = qt_->clientArea(window)) screenshotWhenPainted(client);
}

void HostApp::place(QWidget* window) {
    // The suite's windows open over the frame's work area, below its menus
    // and tools, each a step further than the one before, as in the suite's
    // own frame; without this a display with no window manager, and the
    // offscreen platform, put them all over the frame's menu bar.
    constexpr int kStep = 24, kSteps = 8;
    const QWidget* work = frame_->centralWidget();
    const QPoint origin = work->mapToGlobal(QPoint(0, 0));
    const int step = kStep * (placed_++ % kSteps);
    window->move(origin + QPoint(step, step));
}

void HostApp::threadEnded(rt::ThreadNumber thread) {
    if (thread == announced_) announced_ = 0;
    auto menu = std::find(menus_.begin(), menus_.end(), thread);
    if (menu == menus_.end()) return;
    menus_.erase(menu);
    const bool opened = contains(waited_, thread);
    std::erase(waited_, thread);
    if (closing_) return;
    // The menu shows no message of its own when it is refused; the frame
    // names both causes, since it cannot tell them apart.
    frame_->say(opened ? QStringLiteral("Menú cerrado")
                       : QStringLiteral("El menú no se abrió: sin permiso para %1, "
                                        "o sin acceso a la seguridad")
                             .arg(QLatin1String(tezra::kMenuProcedure)));
    if (!opened && shot_ == Shot::Waiting && menus_.empty()) {
        std::cerr << "tezra-host: the menu did not open (the user may not run "
                  << tezra::kMenuProcedure
                  << ", or the security store cannot be used); no screenshot saved" << std::endl;
        shutDown(1);
    }
}

void HostApp::preparePalette() {
    paletteSource_ = std::make_unique<PaletteSuiteSource>(
        std::vector<const SuiteLibrary*>{&suite_}, application_, user_, storeQueue_,
        [this](std::function<void()> answer) { onGui(std::move(answer)); });
    palette_ = new PaletteBox(
        *paletteSource_,
        [this](const std::string& key, const QString& caption) {
            startByKey(key, caption, StartedFrom::Palette);
        },
        frame_.get());
}

void HostApp::openPalette() {
    if (!closing_) palette_->openAfresh();
}

void HostApp::startByKey(const std::string& key, const QString& caption, StartedFrom from) {
    if (closing_) return;
    frame_->say(QStringLiteral("Abriendo «%1»…").arg(caption));
    paletteSource_->start(key, from, [this, caption](StartOutcome outcome) {
        if (!closing_) frame_->say(startSaid(outcome, caption));
    });
}

void HostApp::fillFavourites() {
    paletteSource_->ask([this](const PaletteOffer& offer) {
        if (closing_) return;
        std::vector<HostFrame::Favourite> shown;
        for (const std::string& key : offer.favourites)
            for (const PaletteRow& row : offer.rows)
                if (row.key == key)
                    shown.push_back({key, QString::fromStdString(rt::toUtf8(row.caption))
                                              .replace(QLatin1Char('&'), QStringLiteral("&&"))});
        frame_->showFavourites(
            shown, offer.rows.empty() ? QStringLiteral("Sin acceso a la seguridad")
                   : !offer.listsRead ? QStringLiteral("No se pudieron leer sus favoritos")
                                      : QStringLiteral("Sin favoritos: márquelos en Ir a "
                                                       "procedimiento con Ctrl+Mayús+F"));
    });
}

void HostApp::screenshotWhenPainted(QWidget* widget) {
    shot_ = Shot::Painting;
    if (!widget->isVisible()) {
        saveScreenshot();
        return;
    }
    // Saved once the widget has been painted, after the paint is done.
    new EventWatch(widget, QEvent::Paint, [this](QObject*, QEvent*) {
        QTimer::singleShot(0, &gui_, [this] { saveScreenshot(); });
        return false;
    });
    widget->update();
}

void HostApp::saveScreenshot() {
    if (shot_ != Shot::Painting || closing_) return;
    shot_ = Shot::Done;
    shotTimeout_.stop();
    std::vector<QWidget*> windows;
    for (const auto& w : backend_->openWindows()) windows.push_back(qt_->frameOf(w.id));
    const QImage image = grabScreen(frame_.get(), windows);
    const std::string path = settings_.valueOr(Setting::Screenshot, "");
    if (const std::string failure = savePicture(image, path); !failure.empty()) {
        std::cerr << "tezra-host: cannot save the screenshot to " << path << ": " << failure
                  << std::endl;
        shutDown(1);
        return;
    }
    std::cout << path << std::endl;
    shutDown(0);
}

void HostApp::shutDown(int exitCode) {
    if (closing_) return;
    closing_ = true;
    exitCode_ = exitCode;
    shotTimeout_.stop();
    frame_->closing();
    palette_->hide();
    backend_->closeAll();
    // Boxes that are up, and any that a request already on its way opens,
    // are answered as if dismissed, so that no thread waits for a person.
    boxCloser_ = new EventWatch(qApp, QEvent::Show, [](QObject* o, QEvent*) {
        if (auto* box = qobject_cast<QMessageBox*>(o))
            QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
        return true;
    });
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->reject();
    waiter_ = std::thread([this] {
        // First, since a start by key in hand may start a thread; the
        // answer in hand may need the GUI thread, so not there.
        storeQueue_.stop();
        const bool ended = rt::waitForThreads(kShutdownWait);
        onGui([this, ended] { finishShutdown(ended); });
    });
}

void HostApp::finishShutdown(bool threadsEnded) {
    waiter_.join();
    if (!threadsEnded) {
        // Unloading under a running thread would pull its code away.
        const std::string problem = std::to_string(rt::runningThreads()) +
                                    " of the suite's threads did not end within " +
                                    std::to_string(std::chrono::seconds(kShutdownWait).count()) +
                                    " s; leaving without unloading the suite";
        std::cerr << "tezra-host: " << problem << std::endl;
        rt::journal("TEZRA_HOST", {{"problem", rt::fromUtf8(problem)}});
        rt::closeJournal();
        std::cout.flush();
        _exit(1);
    }
    rt::removeThreadHooks(hooks_);
    hooks_ = 0;
    rt::setNotificationObserver(nullptr);
    while (rt::takeNotification()) {
    }
    storeQueue_.stop();
    suite_.kill();
    initialised_ = false;
    if (!suite_.close()) {
        std::cerr << "tezra-host: " << suite_.error() << std::endl;
        exitCode_ = std::max(exitCode_, 1);
    }
    if (journalFailed_) exitCode_ = std::max(exitCode_, 1);
    delete boxCloser_;
    boxCloser_ = nullptr;
    frame_->allowClose();
    frame_->close();
    QCoreApplication::exit(exitCode_);
}
