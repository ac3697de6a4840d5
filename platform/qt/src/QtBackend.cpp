#include "qt/QtBackend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <utility>

#include "QtAccessibleRoles.h"
#include "QtImageStore.h"
#include "QtListStyle.h"
#include "QtMessageBox.h"
#include "QtPanelStyle.h"
#include "QtWindow.h"
#include "runtime/Window.h"

namespace rt {
namespace {

constexpr const char* kWindowProperty = "tzqtWindow";

// The runtime's code of a function key with its modifiers; 0 for any other key.
int functionKey(const QKeyEvent& e) {
    if (e.key() < Qt::Key_F1 || e.key() > Qt::Key_F24) return 0;
    int key = keys::kF11 - 10 + (e.key() - Qt::Key_F1);
    if (e.modifiers() & Qt::AltModifier) key |= keys::kAlt;
    if (e.modifiers() & Qt::ShiftModifier) key |= keys::kShift;
    if (e.modifiers() & Qt::ControlModifier) key |= keys::kCtrl;
    return key;
}

bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

}  // namespace

// One message box asked for: the asking thread waits on it until the box
// answers, or until the box is gone without an answer.
struct QtBoxCall {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<Button> answer;
    std::function<void()> onDone;  // GUI thread; for a box asked there

    void finish(std::optional<Button> a) {
        {
            std::lock_guard lock(mutex);
            if (done) return;
            done = true;
            answer = a;
        }
        answered.notify_all();
        if (onDone) onDone();
    }
    std::optional<Button> wait() {
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return done; });
        return answer;
    }
};

// Whoever holds the last reference to this holds the call's box, or the work
// that would open it. When it goes, a call still unanswered is answered "not
// shown", so the asking thread never waits for a box that is gone.
struct QtBoxHandoff {
    explicit QtBoxHandoff(std::shared_ptr<QtBoxCall> c) : call(std::move(c)) {}
    ~QtBoxHandoff() { call->finish(std::nullopt); }
    std::shared_ptr<QtBoxCall> call;
};

QtBackend::QtBackend()
    : gui_(QThread::currentThread()),
      dispatcher_(QAbstractEventDispatcher::instance(gui_)),
      images_(std::make_unique<QtImageStore>([this](const QString& m) { warn(m); })),
      listStyle_(std::make_unique<QtListStyle>()),
      panelStyle_(std::make_unique<QtPanelStyle>()),
      qtTexts_(std::make_unique<QTranslator>()) {
    qApp->installEventFilter(this);
    installAccessibleRoles();
    // Qt's own texts (an entry's edit menu, the names a screen reader gives
    // scroll bars) speak the suite's language; the layouts' texts are given
    // whole and nothing translates them. Read now, put to use once the first
    // window has painted (see useQtTexts).
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!qtTexts_->load(QStringLiteral("qtbase_es"), folder)) {
        warn(QStringLiteral("Qt's Spanish texts (qtbase_es.qm in %1)").arg(folder));
        qtTexts_.reset();
    }
}

QtBackend::~QtBackend() {
    qApp->removeEventFilter(this);
    if (qtTextsInUse_) QCoreApplication::removeTranslator(qtTexts_.get());
    // Boxes go before their windows, each answering "not shown" if still up.
    for (const QPointer<QWidget>& box : boxes_) delete box.data();
    windows_.clear();
}

void QtBackend::setImageFolder(const QString& folder) {
    images_->setFolder(folder);
}

void QtBackend::setListIcons(std::vector<QString> files) {
    listIcons_ = std::move(files);
}

void QtBackend::setHostFrame(QMainWindow* frame) {
    frame_ = frame;
}

void QtBackend::setPlacement(std::function<void(QWidget*)> place) {
    placement_ = std::move(place);
}

void QtBackend::setWarningHandler(std::function<void(const QString&)> handler) {
    warningHandler_ = std::move(handler);
}

void QtBackend::setPostForTesting(std::function<void(WindowId, const Event&)> post) {
    postForTesting_ = std::move(post);
}

void QtBackend::warn(const QString& message) {
    if (std::find(warned_.begin(), warned_.end(), message) != warned_.end()) return;
    warned_.push_back(message);
    if (warningHandler_)
        warningHandler_(message);
    else
        std::cerr << "tzqt: " << message.toStdString() << " (shown without it)" << std::endl;
}

QIcon QtBackend::listIcon(int number) {
    if (number < 1 || number > static_cast<int>(listIcons_.size())) {
        warn(QStringLiteral("list icon %1 is not in the list of icons").arg(number));
        return {};
    }
    return images_->icon(listIcons_[number - 1]);
}

void QtBackend::postFromPerson(WindowId window, Event event) {
    if (postForTesting_)
        postForTesting_(window, event);
    else
        rt::post(window, std::move(event));
}

QWidget* QtBackend::clientArea(WindowId window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second->clientArea();
}

QWidget* QtBackend::frameOf(WindowId window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second->frame();
}

QWidget* QtBackend::control(WindowId window, int number) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second->control(number);
}

bool QtBackend::onGuiThread() const {
    return QThread::currentThread() == gui_;
}

void QtBackend::onGui(std::function<void()> work) {
    if (onGuiThread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void QtBackend::windowOpened(const Window& window) {
    onGui([this, id = window.id(), thread = window.thread(), layout = window.layout()]() mutable {
        const bool over = std::any_of(threadOf_.begin(), threadOf_.end(),
                                      [&](const auto& open) { return open.second == thread; });
        auto shown = std::make_unique<QtWindow>(*this, id, std::move(layout));
        if (over) markOpenedOver(shown->clientArea());
        windows_[id] = std::move(shown);
        threadOf_[id] = thread;
    });
}

void QtBackend::windowClosed(WindowId window) {
    onGui([this, window] {
        {
            std::lock_guard lock(pendingMutex_);
            pending_.erase(window);
        }
        windows_.erase(window);
        threadOf_.erase(window);
    });
}

void QtBackend::snapshotPublished(const SnapshotPtr& snapshot) {
    if (onGuiThread()) {
        auto it = windows_.find(snapshot->window);
        if (it != windows_.end()) it->second->apply(snapshot);
        return;
    }
    bool schedule;
    {
        std::lock_guard lock(pendingMutex_);
        auto& slot = pending_[snapshot->window];
        schedule = !slot;
        slot = snapshot;
    }
    if (schedule)
        QMetaObject::invokeMethod(
            this, [this, id = snapshot->window] { applyPending(id); }, Qt::QueuedConnection);
}

void QtBackend::applyPending(WindowId window) {
    SnapshotPtr snapshot;
    {
        std::lock_guard lock(pendingMutex_);
        auto it = pending_.find(window);
        if (it == pending_.end()) return;
        snapshot = std::move(it->second);
        pending_.erase(it);
    }
    auto it = windows_.find(window);
    if (it != windows_.end()) it->second->apply(snapshot);
}

std::optional<Button> QtBackend::messageBox(const MessageBoxRequest& request) {
    auto call = std::make_shared<QtBoxCall>();
    auto handoff = std::make_shared<QtBoxHandoff>(call);
    if (onGuiThread()) {
        QEventLoop loop;
        call->onDone = [&loop] { loop.quit(); };
        openBox(request, std::move(handoff));
        if (!call->done) loop.exec();
        call->onDone = nullptr;
        return call->answer;
    }
    QMetaObject::invokeMethod(
        this, [this, request, handoff] { openBox(request, handoff); }, Qt::QueuedConnection);
    handoff.reset();  // from here on only the GUI thread holds it
    return call->wait();
}

void QtBackend::openBox(const MessageBoxRequest& request, std::shared_ptr<QtBoxHandoff> handoff) {
    auto it = windows_.find(request.owner);
    QWidget* owner = it == windows_.end() ? nullptr : it->second->frame();
    useQtTexts();  // a box may come before any window has painted
    auto* box = new QtMessageBox(request, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (!owner) {
        std::erase_if(boxes_, [](const QPointer<QWidget>& b) { return b.isNull(); });
        boxes_.emplace_back(box);
    }
    // The box answers when it finishes. If it goes first (its window was
    // closed), the handoff goes with the connection and answers "not shown".
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, handoff = std::move(handoff)] { handoff->call->finish(box->answer()); });
    box->show();
}

bool QtBackend::pumpsCurrentThread() {
    return onGuiThread();
}

void QtBackend::pumpUntil(const std::function<bool()>& ready) {
    pumping_.fetch_add(1);
    while (!ready()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    pumping_.fetch_sub(1);
}

void QtBackend::wake() {
    if (pumping_.load() > 0 && dispatcher_) dispatcher_->wakeUp();
}

QtWindow* QtBackend::windowFor(QObject* object) const {
    for (QObject* o = object; o; o = o->parent()) {
        const QVariant id = o->property(kWindowProperty);
        if (id.isValid()) {
            auto it = windows_.find(id.toULongLong());
            return it == windows_.end() ? nullptr : it->second.get();
        }
        // A window of its own (a message box, say) is not part of the one
        // below it; a drop-down list's popup is.
        if (o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->windowType() != Qt::Popup) return nullptr;
        }
    }
    return nullptr;
}

void QtBackend::useQtTexts() {
    if (!qtTexts_ || qtTextsInUse_) return;
    qtTextsInUse_ = true;
    QCoreApplication::installTranslator(qtTexts_.get());
}

bool QtBackend::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Installing a translator tells every window the language changed, and
    // each repaints: after the first window's first frame, not before it.
    // Nothing on a window asks for Qt's texts before a person acts on it.
    if (type == QEvent::Paint && qtTexts_ && !qtTextsInUse_ && !qtTextsSoon_ &&
        windowFor(watched)) {
        qtTextsSoon_ = true;
        QTimer::singleShot(0, this, [this] { useQtTexts(); });
    }
    if (!isInput(type) || windows_.empty()) return false;
    QtWindow* window = windowFor(watched);
    if (!window) return false;
    if (window->blocked()) return true;  // a nested window has the person's attention
    if (type != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = functionKey(*key);
    if (code == 0) return false;
    if (!key->isAutoRepeat()) {
        Event e = Event::of(EventKind::KeyPress);
        e.key = code;
        postFromPerson(window->id(), e);
    }
    return true;
}

}  // namespace rt
