#pragma once

// The toolbar that a window manager drives. This suite's windows carry no
// toolbar buttons of their own, so the object only records the window it was
// registered with.

class WindowManager;

class ToolbarClass {
  public:
    ToolbarClass() = default;
    virtual ~ToolbarClass() = default;

    void AttachTo(WindowManager* manager) { manager_ = manager; }
    WindowManager* Manager() const { return manager_; }

  private:
    WindowManager* manager_ = nullptr;
};
