#pragma once

// A window described as data: the runtime builds a Window from it, and a
// rendering backend draws from it. Positions and sizes are in layout units
// (dialog units of the window's font: a quarter of the average character
// width across, an eighth of the character height down). Texts are
// Windows-1252. Colours are 0x00BBGGRR; -1 means none (the control's own).

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

using Colour = std::int32_t;
inline constexpr Colour kNoColour = -1;

enum class ControlKind : std::uint8_t {
    TreeList,
    DropList,
    List,
    Sheet,
    Tab,
    CheckBox,
    Entry,
    Button,
    Prompt,
};

enum class IconPlacement : std::uint8_t { None, BesideText, Alone };

struct Font {
    std::string face;
    int points = 0;
    bool bold = false;
    Colour colour = kNoColour;
};

inline constexpr int kDefaultSize = -1;

struct ControlLayout {
    int number = 0;
    std::string name;  // as the layout names it, e.g. "?LIST1"
    ControlKind kind = ControlKind::Prompt;
    int parent = 0;  // 0: the window itself
    int x = 0, y = 0;
    int width = kDefaultSize, height = kDefaultSize;
    std::string text;
    std::string tip;
    std::string message;
    Font font;  // empty face: the window's font
    Colour background = kNoColour;
    std::string icon;  // image file name
    IconPlacement iconPlacement = IconPlacement::None;
    std::string cursor;                             // cursor file name
    std::string format;                             // list format
    int dropRows = 0;                               // drop-down list
    std::string picture;                            // entry picture, e.g. "s255"
    std::string trueValue = "1", falseValue = "0";  // check box
    bool hidden = false;
    bool disabled = false;
    // What a screen reader says for a control that shows no text or tip of
    // its own (an icon-only button, a drop-down list, a sheet and its tab).
    // Empty: the backend names it from its text, its tip or its kind.
    std::string accessibleName;
    std::string accessibleDescription;  // empty: the name again
    // In a resizable window: grows and shrinks with the window, keeping its
    // distances to the window's right and lower edges.
    bool growsWithWindow = false;
};

// A control at its place, with the fields every control of a layout sets;
// the caller sets the others it needs on the result.
ControlLayout control(int number, std::string name, ControlKind kind, int parent, int x, int y,
                      int width, int height, std::string text = {});

// Edges a window may dock at.
enum DockEdge : unsigned {
    kDockNone = 0,
    kDockLeft = 1,
    kDockTop = 2,
    kDockRight = 4,
    kDockBottom = 8,
    kDockFloat = 16,
};
enum class DockPosition : std::uint8_t { NotDocked, Left, Top, Right, Bottom, Floating };

struct WindowLayout {
    int width = 0, height = 0;
    Font font;
    Colour background = kNoColour;
    std::string icon;   // empty: the window system's standard application icon
    std::string title;  // empty: no title in the layout
    unsigned dockable = kDockNone;
    DockPosition docked = DockPosition::NotDocked;
    bool hidden = false;
    // A person may make it larger than its size here (never smaller).
    bool resizable = false;
    // Escape closes it, as it closes a dialog.
    bool closesOnEscape = true;
    std::vector<ControlLayout> controls;  // in tab order
};

// A list format such as "88L(2)*ITQ'Nombre del Procedimiento'" or
// "400L(2)|M@s100@": one column of the record's first text field, then, in
// this order after it, four colours ("*"), an icon number ("I") and a tree
// level ("T"), each a signed 32-bit field.
struct ListFormat {
    int width = 0;
    char align = 'L';
    int indent = 0;
    bool colours = false;
    bool icon = false;
    bool tree = false;
    bool rightBorder = false;
    bool resizable = false;
    std::string tip;
    int pictureWidth = 0;  // the n of "@sn@"; 0 when none
    bool valid = false;
};
ListFormat parseListFormat(const std::string& format);

}  // namespace rt
