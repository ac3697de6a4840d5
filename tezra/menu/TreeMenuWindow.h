#pragma once

// The window manager of the tree menu. It adds nothing to the base class but
// a reference to its call's procedure data, and overrides six operations:
// Init, Kill and Run(Number, Request) in TreeMenuWindow.cpp, the three event
// handlers in TreeMenuWindowEvents.cpp.

#include "classlib/WindowManager.h"

struct ProcedureData;

class TreeMenuWindow : public WindowManager {
  public:
    explicit TreeMenuWindow(ProcedureData& data) : data_(data) {}

    using WindowManager::Run;
    std::uint8_t Init() override;
    std::uint8_t Kill() override;
    std::uint8_t Run(std::uint16_t number, std::uint8_t request) override;
    std::uint8_t TakeAccepted() override;
    std::uint8_t TakeNewSelection() override;
    std::uint8_t TakeWindowEvent() override;

  private:
    ProcedureData& data_;
};

// A numeric property of the runtime window (code 7C86H) that Init sets to 0
// and a launch from the tree list sets to 10. Nothing reads it.
inline constexpr int kListPropertyCode = 0x7C86;
