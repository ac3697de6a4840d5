/*
 * Drives one window from opening to response. Run calls Init, loops in Ask while the window is
 * open, then calls Kill; the loop stores each event in event_, from which TakeEvent and the
 * operations below it choose their branch. Closing the window is what ends the loop, so
 * SetResponse and TakeCloseEvent both do that. The base has no window until Open(window, owner)
 * registers one, which an override of Init can do.
 */
#include "classlib/WindowManager.h"

#include "classlib/ToolbarClass.h"
#include "classlib/TranslatorClass.h"

std::uint8_t WindowManager::Ask() {
    while (window_ && window_->isOpen()) HandleEvent(window_->waitEvent());
    return level::kGoOn;
}

std::uint8_t WindowManager::HandleEvent(const rt::Event& event) {
    // The copy is stored before dispatch because Field() and CurrentEvent() read it inside the
    // overrides.
    event_ = event;
    return TakeEvent();
}

std::uint8_t WindowManager::Init() {
    if (failInit_) return failInit_;
    Response = response::kNone;
    dead_ = false;
    return level::kGoOn;
}

std::uint8_t WindowManager::Kill() {
    if (failKill_) return failKill_;
    // A second Kill changes nothing and answers kNotify; Init clears the flag so that the manager
    // can run again.
    if (dead_) return level::kNotify;
    dead_ = true;
    if (window_ && window_->isOpen()) window_->close();
    return level::kGoOn;
}

void WindowManager::Open() {
    if (window_) window_->open();
}

void WindowManager::Open(rt::Window& window, rt::Window* owner) {
    window_ = &window;
    // Texts are translated before the window opens, so a translator has to be added before this
    // call; one added later does not change an open window.
    if (translator_) {
        window.setTitle(translator_->Translate(window.title()));
        for (const auto& c : window.layout().controls)
            window.setControlText(c.number, translator_->Translate(window.controlText(c.number)));
    }
    window.open(owner);
}

void WindowManager::PrimeFields() {}
void WindowManager::PrimeUpdate() {}

void WindowManager::Reset(bool force) {
    (void)force;  // every redisplay here is complete
    resets_++;
    if (window_) window_->display();
}

void WindowManager::RestoreField(int control) {
    (void)control;
}

std::uint8_t WindowManager::Run() {
    // Any level other than kGoOn skips the loop, but Kill still runs.
    if (Init() == level::kGoOn) Ask();
    Kill();
    if (Response == response::kNone) Response = response::kCancelled;
    return Response;
}

std::uint8_t WindowManager::Run(std::uint16_t number, std::uint8_t request) {
    // No update procedures are registered with this class library's managers.
    lastRunNumber_ = number;
    lastRunRequest_ = request;
    return response::kCancelled;
}

void WindowManager::SetAlerts() {}

void WindowManager::SetResponse(std::uint8_t response) {
    Response = response;
    // Closing here makes Ask stop once the current event has been handled.
    if (window_ && window_->isOpen()) window_->close();
}

std::uint8_t WindowManager::TakeAccepted() {
    return level::kGoOn;
}
std::uint8_t WindowManager::TakeCompleted() {
    SetResponse(response::kCompleted);
    return level::kGoOn;
}

std::uint8_t WindowManager::TakeCloseEvent() {
    // A response that was set earlier survives the close event.
    if (Response == response::kNone) Response = response::kCancelled;
    if (window_ && window_->isOpen()) window_->close();
    return level::kGoOn;
}

std::uint8_t WindowManager::TakeEvent() {
    // Control 0 marks an event of the window itself, so real controls need nonzero numbers.
    return event_.control ? TakeFieldEvent() : TakeWindowEvent();
}

std::uint8_t WindowManager::TakeFieldEvent() {
    switch (event_.kind) {
        case rt::EventKind::Accepted:
            return TakeAccepted();
        case rt::EventKind::NewSelection:
            return TakeNewSelection();
        default:
            return level::kGoOn;
    }
}

std::uint8_t WindowManager::TakeNewSelection() {
    return level::kGoOn;
}

std::uint8_t WindowManager::TakeNotify(std::uint32_t code, std::intptr_t parameter) {
    (void)code;
    (void)parameter;
    return level::kGoOn;
}

std::uint8_t WindowManager::TakeRejected() {
    return level::kGoOn;
}
std::uint8_t WindowManager::TakeSelected() {
    return level::kGoOn;
}

std::uint8_t WindowManager::TakeWindowEvent() {
    if (event_.kind == rt::EventKind::CloseWindow) return TakeCloseEvent();
    return level::kGoOn;
}

void WindowManager::Update() {
    updates_++;
    if (window_) window_->update();
}

std::uint8_t WindowManager::TakeDisableButton() {
    return level::kGoOn;
}
std::uint8_t WindowManager::InsertAction() {
    return level::kGoOn;
}
std::uint8_t WindowManager::ChangeAction() {
    return level::kGoOn;
}
std::uint8_t WindowManager::DeleteAction() {
    return level::kGoOn;
}
std::uint8_t WindowManager::SaveOnChangeAction() {
    return level::kGoOn;
}
std::uint8_t WindowManager::SaveOnInsertAction() {
    return level::kGoOn;
}

void WindowManager::AddItem(ToolbarClass& toolbar) {
    // The pointer is kept without ownership, so the toolbar must outlive its use by this manager.
    toolbar_ = &toolbar;
    toolbar.AttachTo(this);
}

void WindowManager::AddItem(TranslatorClass& translator) {
    translator_ = &translator;
}
