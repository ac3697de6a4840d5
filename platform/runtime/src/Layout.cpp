/*
 * Builds the records that describe a window's controls and list formats. control() fills one from
 * plain arguments, while parseListFormat() reads its string from left to right with a single
 * index: width, alignment, indent, then modifiers in whatever order they come. Only a format read
 * to its end is marked valid; one that breaks off is returned early with the fields read so far.
 */
#include "runtime/Layout.h"

#include <cctype>
#include <utility>

namespace rt {

ControlLayout control(int number, std::string name, ControlKind kind, int parent, int x, int y,
                      int width, int height, std::string text) {
    ControlLayout c;
    c.number = number;
    c.name = std::move(name);
    c.kind = kind;
    c.parent = parent;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.text = std::move(text);
    return c;
}

// For example, "40L(2)|M@s20@" gives width 40, alignment L, indent 2, a right border, resizable
// and picture width 20.
ListFormat parseListFormat(const std::string& format) {
    ListFormat f;
    std::size_t i = 0;
    // Moves i past the digits it reads. -1 means there were none, which keeps a missing number
    // apart from 0.
    auto number = [&] {
        int n = 0;
        bool any = false;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
            n = n * 10 + (format[i++] - '0');
            any = true;
        }
        return any ? n : -1;
    };
    f.width = number();
    if (f.width < 0) return f;
    if (i < format.size() && std::string_view("LRCD").find(format[i]) != std::string_view::npos)
        f.align = format[i++];
    if (i < format.size() && format[i] == '(') {
        ++i;
        f.indent = number();
        // The indent is optional, but once the bracket is open it needs both a number and the
        // closing bracket.
        if (f.indent < 0 || i >= format.size() || format[i] != ')') return f;
        ++i;
    }
    while (i < format.size()) {
        const char c = format[i++];
        switch (c) {
            case '*':
                f.colours = true;
                break;
            case 'I':
                f.icon = true;
                break;
            case 'T':
                f.tree = true;
                break;
            case '|':
                f.rightBorder = true;
                break;
            case 'M':
                f.resizable = true;
                break;
            case 'Q': {
                if (i >= format.size() || format[i] != '\'') return f;
                // The next single quote ends the tip; there is no way to escape one inside it.
                const auto end = format.find('\'', i + 1);
                if (end == std::string::npos) return f;
                f.tip = format.substr(i + 1, end - i - 1);
                i = end + 1;
                break;
            }
            case '@': {
                // i already stands past the opening @, so this finds the closing one.
                const auto end = format.find('@', i);
                if (end == std::string::npos) return f;
                const std::string picture = format.substr(i, end - i);
                if (picture.size() > 1 && (picture[0] == 's' || picture[0] == 'S')) {
                    int n = 0;
                    // Stops taking digits once n reaches 100000, so a long run cannot overflow and
                    // the result is at most 999999. In "s10.2" the point ends the number at 10.
                    for (std::size_t k = 1; k < picture.size() && n < 100000 &&
                                            std::isdigit(static_cast<unsigned char>(picture[k]));
                         ++k)
                        n = n * 10 + (picture[k] - '0');
                    f.pictureWidth = n;
                }
                i = end + 1;
                break;
            }
            default:
                break;  // other modifiers change nothing the runtime keeps
        }
    }
    f.valid = true;
    return f;
}

}  // namespace rt
