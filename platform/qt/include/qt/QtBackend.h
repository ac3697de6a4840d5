#pragma once

// The runtime's backend for people: it shows runtime windows as Qt widgets,
// drawn only from the layout and the snapshots the owner thread publishes,
// and posts what the person does back to the window as events with their
// data. The module never touches a widget and the backend reads no module
// data.
//
// Threads. Create the backend on the GUI thread (the one that made the
// QApplication) and destroy it there, after rt::setBackend(nullptr) and once
// no other thread calls into it. Every widget lives on the GUI thread. The
// Backend calls may come from any thread: the window calls from their owner
// thread are handed to the GUI thread in the order they were made (snapshots
// that pile up meanwhile are skipped for the newest), and messageBox blocks
// its caller until the person answers (so the GUI thread must never wait for
// a thread that may ask one). The setters and getters below are for the GUI
// thread only.
//
// Keys the program presses into a window (Window::pressKey) are not fed to
// the widgets: the runtime already turns them into the events the program
// asked for, and feeding them would echo as a second event.

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/Backend.h"

class QAbstractEventDispatcher;
class QMainWindow;
class QThread;
class QTranslator;
class QWidget;

namespace rt {

class QtImageStore;
class QtListStyle;
class QtPanelStyle;
class QtWindow;
struct QtBoxHandoff;

class QtBackend : public QObject, public Backend {
  public:
    QtBackend();
    ~QtBackend() override;

    // Where the image files that layouts name are read from.
    void setImageFolder(const QString& folder);
    // The images that icon numbers of list rows show, in order: number 1 is
    // the first file.
    void setListIcons(std::vector<QString> files);
    // The host's frame: windows that may dock are docked at its edges or
    // float from it. Without one every window is a top-level window. Set it
    // before the windows open; the frame must outlive them.
    void setHostFrame(QMainWindow* frame);
    QMainWindow* hostFrame() const { return frame_; }
    // Places a window over the frame before it first shows: each window of
    // its own, and each dock that comes to float from an edge. Without it
    // the window system places them.
    void setPlacement(std::function<void(QWidget*)> place);
    void placeNew(QWidget* window) const {
        if (placement_) placement_(window);
    }
    // Told each missing image or font, once each; by default they go to
    // standard error.
    void setWarningHandler(std::function<void(const QString&)> handler);

    // The widgets showing a window: its client area, the frame it shows in
    // (the client area itself, a dock frame or nothing once closed), and a
    // control by number. Null when unknown.
    QWidget* clientArea(WindowId window) const;
    QWidget* frameOf(WindowId window) const;
    QWidget* control(WindowId window, int number) const;

    // What a person does goes to `post` instead of the runtime.
    void setPostForTesting(std::function<void(WindowId, const Event&)> post);

    // Backend. Thread-safe as described above.
    void windowOpened(const Window& window) override;
    void windowClosed(WindowId window) override;
    void snapshotPublished(const SnapshotPtr& snapshot) override;
    std::optional<Button> messageBox(const MessageBoxRequest& request) override;
    bool pumpsCurrentThread() override;
    void pumpUntil(const std::function<bool()>& ready) override;
    void wake() override;

    // For the windows this backend shows; GUI thread.
    QtImageStore& images() { return *images_; }
    QtListStyle& listStyle() { return *listStyle_; }
    QtPanelStyle& panelStyle() { return *panelStyle_; }
    QIcon listIcon(int number);
    void warn(const QString& message);
    void postFromPerson(WindowId window, Event event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool onGuiThread() const;
    // Runs `work` on the GUI thread: now when called there, later otherwise.
    void onGui(std::function<void()> work);
    void applyPending(WindowId window);
    // `handoff` answers the asking thread when it goes (see the source).
    void openBox(const MessageBoxRequest& request, std::shared_ptr<QtBoxHandoff> handoff);
    QtWindow* windowFor(QObject* object) const;
    // Puts Qt's own Spanish texts to use, once.
    void useQtTexts();

    QThread* gui_;
    QAbstractEventDispatcher* dispatcher_;
    std::unique_ptr<QtImageStore> images_;
    std::unique_ptr<QtListStyle> listStyle_;    // outlives the windows
    std::unique_ptr<QtPanelStyle> panelStyle_;  // outlives the windows
    std::unique_ptr<QTranslator> qtTexts_;      // none when it did not load
    bool qtTextsSoon_ = false;
    bool qtTextsInUse_ = false;
    std::vector<QString> listIcons_;
    QMainWindow* frame_ = nullptr;
    std::function<void(QWidget*)> placement_;
    std::function<void(const QString&)> warningHandler_;
    std::vector<QString> warned_;
    std::function<void(WindowId, const Event&)> postForTesting_;
    std::map<WindowId, std::unique_ptr<QtWindow>> windows_;
    std::map<WindowId, ThreadNumber> threadOf_;  // the owner thread of each
    std::vector<QPointer<QWidget>> boxes_;       // boxes without a window

    std::mutex pendingMutex_;
    std::map<WindowId, SnapshotPtr> pending_;  // newest unapplied snapshot
    std::atomic<int> pumping_{0};
};

}  // namespace rt
