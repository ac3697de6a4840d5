/*
 * Puts a question to the person through the installed backend and settles on a button even when no
 * usable answer comes back. The request is filled in, an open owner window is published, and then
 * the backend is asked. A missing or unoffered answer gives way to the default button, or failing
 * that to the one that does least. The outcome is journalled before it is returned.
 */
#include "runtime/MessageBox.h"

#include "runtime/Backend.h"
#include "runtime/Journal.h"
#include "runtime/Window.h"

namespace rt {

// Each break starts a new line, so "a||b" gives three lines with the middle one empty, and empty
// text gives one empty line.
std::vector<std::string> MessageBoxRequest::lines() const {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|' || c == '\n') {
            out.emplace_back();
        } else if (c == '\r') {
            // A CR LF pair counts as one break, not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.emplace_back();
        } else {
            out.back().push_back(c);
        }
    }
    return out;
}

Button leastActionButton(unsigned buttons) {
    // The order of this list decides, not the bit values: offered Yes, No and Cancel, it picks
    // Cancel; offered Yes and No, it picks No.
    for (Button b : {kButtonCancel, kButtonNo, kButtonOk, kButtonIgnore, kButtonAbort})
        if (buttons & b) return b;
    // Reached when none of those is offered, as with Yes or Retry alone; the lowest offered bit is
    // taken.
    for (unsigned bit = 1; bit <= kButtonIgnore; bit <<= 1)
        if (buttons & bit) return static_cast<Button>(bit);
    return kButtonNone;
}

std::string_view buttonName(Button button) {
    switch (button) {
        case kButtonOk:
            return "Ok";
        case kButtonYes:
            return "Yes";
        case kButtonNo:
            return "No";
        case kButtonCancel:
            return "Cancel";
        case kButtonAbort:
            return "Abort";
        case kButtonRetry:
            return "Retry";
        case kButtonIgnore:
            return "Ignore";
        default:
            return "None";
    }
}

Button messageBox(Window* owner, std::string_view text, std::string_view caption, Icon icon,
                  unsigned buttons, Button defaultButton, int mode) {
    MessageBoxRequest request;
    request.owner = owner ? owner->id() : 0;
    request.thread = currentThread();
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    request.buttons = buttons;
    // A default that is not among the offered buttons is dropped here, so the fallback below
    // cannot return it.
    request.defaultButton = (defaultButton & buttons) ? defaultButton : kButtonNone;
    request.mode = mode;
    // The person sees the window as it stands when the box comes up.
    if (owner && owner->isOpen()) owner->publish();

    std::optional<Button> answer;
    if (auto* b = backend()) answer = b->messageBox(request);
    // No backend, no answer and an answer outside the offered set all count as failed, and are
    // journalled with shown false. With no buttons offered, the result is kButtonNone.
    bool failed = !answer || !(*answer & buttons);
    Button result = failed ? (request.defaultButton != kButtonNone ? request.defaultButton
                                                                   : leastActionButton(buttons))
                           : *answer;
    journal("MESSAGE", {{"caption", caption},
                        {"text", text},
                        {"buttons", buttons},
                        {"default", std::string(buttonName(request.defaultButton))},
                        {"mode", mode},
                        {"answer", std::string(buttonName(result))},
                        {"shown", !failed}});
    return result;
}

}  // namespace rt
