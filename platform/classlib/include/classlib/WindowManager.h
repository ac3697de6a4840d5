#pragma once

// The window manager of the class library: it runs one runtime window. A
// procedure derives from it and overrides the operations it needs; each
// override calls the base operation where it wants the standard behaviour.
//
// Run() calls Init(); when Init() answered 0, Ask() runs the event loop until
// the window closes, handing each event to TakeEvent(). Then Run() calls
// Kill() (also after a refused Init) and returns the response: the one set
// with SetResponse, or "cancelled" when the window closed without one or
// never ran. Everything runs on the thread that calls Run().

#include <cstdint>

#include "runtime/Event.h"
#include "runtime/Window.h"

class ErrorClass;
class ToolbarClass;
class TranslatorClass;

// The byte levels that operations return to the event loop.
namespace level {
inline constexpr std::uint8_t kGoOn = 0;     // carry on with the event
inline constexpr std::uint8_t kRefused = 3;  // Init: the window is not to run
inline constexpr std::uint8_t kNotify = 5;   // the event is dealt with: nothing more to do
}  // namespace level

// Responses a window leaves.
namespace response {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kCompleted = 1;
inline constexpr std::uint8_t kCancelled = 2;
}  // namespace response

// Request codes a window may run with.
namespace request {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kInsert = 1;
inline constexpr std::uint8_t kChange = 2;
inline constexpr std::uint8_t kDelete = 3;
inline constexpr std::uint8_t kView = 6;  // look without changing anything
}  // namespace request

class WindowManager {
  public:
    WindowManager() = default;
    virtual ~WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // In the order of their slots.
    virtual std::uint8_t Ask();
    virtual std::uint8_t Init();
    virtual std::uint8_t Kill();
    virtual void Open();
    virtual void Open(rt::Window& window, rt::Window* owner);
    virtual void PrimeFields();
    virtual void PrimeUpdate();
    virtual void Reset(bool force);
    virtual void RestoreField(int control);
    virtual std::uint8_t Run();
    virtual std::uint8_t Run(std::uint16_t number, std::uint8_t request);
    virtual void SetAlerts();
    virtual void SetResponse(std::uint8_t response);
    virtual std::uint8_t TakeAccepted();
    virtual std::uint8_t TakeCompleted();
    virtual std::uint8_t TakeCloseEvent();
    virtual std::uint8_t TakeEvent();
    virtual std::uint8_t TakeFieldEvent();
    virtual std::uint8_t TakeNewSelection();
    virtual std::uint8_t TakeNotify(std::uint32_t code, std::intptr_t parameter);
    virtual std::uint8_t TakeRejected();
    virtual std::uint8_t TakeSelected();
    virtual std::uint8_t TakeWindowEvent();
    virtual void Update();
    virtual std::uint8_t TakeDisableButton();
    virtual std::uint8_t InsertAction();
    virtual std::uint8_t ChangeAction();
    virtual std::uint8_t DeleteAction();
    virtual std::uint8_t SaveOnChangeAction();
    virtual std::uint8_t SaveOnInsertAction();

    // Hands one event to the manager, as the event loop does: it becomes the
    // current event and goes to TakeEvent. Returns TakeEvent's level.
    std::uint8_t HandleEvent(const rt::Event& event);

    void AddItem(ToolbarClass& toolbar);
    void AddItem(TranslatorClass& translator);

    // The event being handled, and its control (0 for a window event).
    const rt::Event& CurrentEvent() const { return event_; }
    int Field() const { return event_.control; }
    rt::Window* WindowOf() const { return window_; }
    ToolbarClass* Toolbar() const { return toolbar_; }
    TranslatorClass* Translator() const { return translator_; }
    int UpdatesForTesting() const { return updates_; }
    int ResetsForTesting() const { return resets_; }
    // The last call of Run(Number, Request) as the base class received it.
    std::uint16_t LastRunNumberForTesting() const { return lastRunNumber_; }
    std::uint8_t LastRunRequestForTesting() const { return lastRunRequest_; }
    // Makes the base Init or Kill answer `level` instead of doing its work.
    void FailInitForTesting(std::uint8_t level) { failInit_ = level; }
    void FailKillForTesting(std::uint8_t level) { failKill_ = level; }

    // Fields set by procedures.
    std::uint8_t Request = 0;
    int FirstField = 0;
    std::uint8_t* VCRRequest = nullptr;
    ErrorClass* Errors = nullptr;
    std::uint8_t Response = response::kNone;

  private:
    rt::Window* window_ = nullptr;
    rt::Event event_;
    ToolbarClass* toolbar_ = nullptr;
    TranslatorClass* translator_ = nullptr;
    bool dead_ = false;
    int updates_ = 0;
    int resets_ = 0;
    std::uint16_t lastRunNumber_ = 0;
    std::uint8_t lastRunRequest_ = 0;
    std::uint8_t failInit_ = 0;
    std::uint8_t failKill_ = 0;
};
