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

#include "HostBackend.h"
#include "HostFrame.h"
#include "PaletteSuiteSource.h"
#include "Settings.h"
#include "SuiteLibrary.h"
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
    std::string application_;  // KOB:APLICACION and KOB:USUARIO as set
    std::string user_;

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
