#pragma once

// The demo host from start to shutdown: the settings, the suite's library,
// the Qt backend and the frame. It lives on the GUI thread, which is the
// runtime's thread 1; what other threads report (notifications, windows
// waiting, threads ending, a journal that fails) is handed to that thread.
//
// Start: the journal, the suite's settings (the store handed over in memory,
// the rest in the environment), libtezra.so
// loaded, KVOR's globals set, TEZRA_INIT with the host's own managers, the
// frame shown and the menu opened. Shutdown, when the frame closes: every
// window of the suite asked to close, every started thread waited for,
// TEZRA_KILL, the library unloaded, then the event loop ends.

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BackgroundQueue.h"
#include "HostBackend.h"
#include "HostFrame.h"
#include "PaletteSuiteSource.h"
#include "Settings.h"
#include "SuiteLibrary.h"
#include "TreeStarts.h"
#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"
#include "qt/QtBackend.h"
#include "runtime/JournalContext.h"
#include "runtime/Thread.h"

class EventWatch;
class INIClass;
class PaletteBox;

class HostApp {
  public:
    // `ini` is the host's INI manager, read by the settings; it is handed to
    // the suite and must outlive the host. `programFolder` is where the
    // program is: the library and the images are found from it.
    HostApp(const Settings& settings, INIClass& ini, std::string programFolder);
    ~HostApp();
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // False, after saying why on standard error, when the host cannot run;
    // exitCode() then says how to leave. The event loop must run after true.
    bool start();
    int exitCode() const { return exitCode_; }
    // Shuts down as a closed frame does, then leaves with `exitCode`.
    void stop(int exitCode) { shutDown(exitCode); }

    // For tests that work the whole host as a person would: the frame, the
    // Qt backend and the suite's open windows, null or empty before start()
    // has made them. GUI thread only.
    HostFrame* frameForTesting() const { return frame_.get(); }
    rt::QtBackend* qtForTesting() const { return qt_.get(); }
    std::vector<HostBackend::OpenWindow> openWindowsForTesting() const;
    // What takes the starts made from the tree menus, in place of the store
    // (SuiteLibrary::recordStart); on the host's background queue. Before start().
    using StartRecorder = std::function<bool(std::string_view application, std::string_view user,
                                             std::string_view key)>;
    void recordStartsWithForTesting(StartRecorder recorder) { recordStart_ = std::move(recorder); }
    // Leaves the tree's starts unrecorded, for tests that compare one run's
    // journal with another's line by line: the recording's lines come from
    // another thread, at no fixed place among the menu's.
    void leaveTreeStartsForTesting() { recordTreeStarts_ = false; }
    PaletteBox* paletteForTesting() const { return palette_; }

  private:
    bool fail(const std::string& message);
    std::string suiteText(const char* what, const std::string& utf8, std::size_t width) const;
    std::size_t widthOf(KvorText global) const;
    // Sets a name the suite compares from its setting, else the fallback;
    // fails the start when the name cannot be held as it is.
    std::optional<std::string> nameFor(KvorText global, const char* label, Setting setting,
                                       const std::string& fallback, const char* fallbackSource);
    // False, after saying why, when a name is refused.
    bool setGlobals();
    void onGui(std::function<void()> work);

    void openMenu();
    void openMenuOnceTheFrameIsShown();
    void postToMenus(int eventNumber);
    void raiseMenus();
    // The frame's window list: the suite's windows that have a title, and
    // one of them chosen there.
    std::vector<ListedWindow> listedWindows() const;
    void bringForward(rt::WindowId window);
    // Some thread started `entryPoint` on a thread of its own.
    void launched(rt::ThreadNumber starter, const std::string& entryPoint);
    void takeNotifications();
    void menuHidden(rt::ThreadNumber procedure);
    void sayOpened(const std::string& title);
    void windowWaited(rt::WindowId window, rt::ThreadNumber thread);
    void place(QWidget* window);
    void threadEnded(rt::ThreadNumber thread);

    // The palette and the favourites: every question to the store on the
    // palette source's thread, the answers shown on this one.
    void preparePalette();
    void openPalette();
    void startByKey(const std::string& key, const QString& caption, StartedFrom from);
    void fillFavourites();

    void screenshotWhenPainted(QWidget* widget);
    void saveScreenshot();

    void shutDown(int exitCode);
    void finishShutdown(bool threadsEnded);

    const Settings& settings_;
    INIClass& ini_;
    std::string programFolder_;
    int exitCode_ = 0;

    ErrorStatusClass status_;
    ErrorClass errors_;
    SuiteLibrary suite_;
    bool initialised_ = false;
    // KOB:APLICACION and KOB:USUARIO as set, Windows-1252; fixed once the
    // globals are set, before any thread of the suite starts.
    std::string application_, user_;
    // The host's questions to the store, off the GUI thread; stopped before
    // the suite's library is killed.
    BackgroundQueue storeQueue_;
    bool recordTreeStarts_ = true;
    StartRecorder recordStart_ = [this](std::string_view application, std::string_view user,
                                        std::string_view key) {
        return suite_.recordStart(application, user, key);
    };
    TreeStarts treeStarts_{storeQueue_, [this] { return suite_.menuRows(); },
                           [this](const std::string& key) {
                               // A store that does not take it loses only this start.
                               recordStart_(application_, user_, key);
                           }};

    // The frame outlives the backend's windows, which dock in it.
    std::unique_ptr<HostFrame> frame_;
    std::unique_ptr<rt::QtBackend> qt_;
    std::unique_ptr<HostBackend> backend_;
    QObject gui_;  // receives the work handed to the GUI thread
    std::unique_ptr<PaletteSuiteSource> paletteSource_;
    PaletteBox* palette_ = nullptr;  // the frame's child
    rt::HookId hooks_ = 0;

    std::vector<rt::ThreadNumber> menus_;   // running menu threads
    std::vector<rt::ThreadNumber> waited_;  // menu threads whose window has waited
    int placed_ = 0;                        // windows placed over the frame so far
    rt::ThreadNumber announced_ = 0;        // a procedure whose window the status bar awaits

    enum class Shot : std::uint8_t { None, Waiting, Painting, Done };
    Shot shot_ = Shot::None;
    QTimer shotTimeout_;

    bool closing_ = false;
    std::atomic<bool> journalFailed_ = false;  // set by whichever thread's write failed
    rt::JournalContext journalContext_;        // who and where, on every line
    std::thread waiter_;
    EventWatch* boxCloser_ = nullptr;
};
