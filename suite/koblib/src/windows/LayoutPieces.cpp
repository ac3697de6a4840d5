#include "LayoutPieces.h"

#include <utility>

namespace koblib {

rt::ControlLayout control(int number, const char* name, rt::ControlKind kind, int x, int y,
                          int width, int height, std::string text) {
    rt::ControlLayout c;
    c.number = number;
    c.name = name;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.text = std::move(text);
    return c;
}

}  // namespace koblib
