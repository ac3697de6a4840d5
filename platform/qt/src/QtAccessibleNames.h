#pragma once

// Accessible names and descriptions of a layout's controls: the layout's
// accessible name when it gives one, else the control's text, else its tip,
// else a short Spanish word for its kind. Nothing here changes what the
// control shows. Pure functions.

#include <QString>

#include "runtime/Layout.h"

namespace rt {

struct QtAccessibleText {
    QString name;
    QString description;
};

QtAccessibleText accessibleText(const ControlLayout& control);

}  // namespace rt
