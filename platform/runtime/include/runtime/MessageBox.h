#pragma once

// Message boxes are asked of the backend and block the calling thread until
// answered. A "|" in the text, like a CR LF, starts a new line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Event.h"

namespace rt {

class Window;

enum class Icon : std::uint8_t { None, Information, Question, Exclamation, Hand };

enum Button : unsigned {
    kButtonNone = 0,
    kButtonOk = 1,
    kButtonYes = 2,
    kButtonNo = 4,
    kButtonCancel = 8,
    kButtonAbort = 16,
    kButtonRetry = 32,
    kButtonIgnore = 64,
};

struct MessageBoxRequest {
    WindowId owner = 0;  // 0: no owner window
    ThreadNumber thread = 0;
    std::string text;     // Windows-1252, as asked
    std::string caption;  // Windows-1252
    Icon icon = Icon::None;
    unsigned buttons = kButtonOk;
    Button defaultButton = kButtonNone;
    int mode = 0;

    std::vector<std::string> lines() const;
};

// Shows the box and returns the button pressed. When the backend cannot show
// it, the answer is the default button, or, when there is none, the button
// that does least (Cancel, then No, then Ok, then the first one offered).
Button messageBox(Window* owner, std::string_view text, std::string_view caption, Icon icon,
                  unsigned buttons, Button defaultButton = kButtonNone, int mode = 0);

Button leastActionButton(unsigned buttons);
std::string_view buttonName(Button button);

}  // namespace rt
