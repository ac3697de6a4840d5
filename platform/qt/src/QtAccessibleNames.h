#pragma once

// Accessible names and descriptions of a layout's controls. A control with a
// text or a tip is named by them; the ones that show neither (an icon-only
// button, a drop-down list, a sheet and its tab) take a short Spanish name
// from the table in the source, first by their layout name, then by kind.
// Nothing here changes what the control shows. Pure functions.

#include <QString>

#include "runtime/Layout.h"

namespace rt {

struct QtAccessibleText {
    QString name;
    QString description;
};

QtAccessibleText accessibleText(const ControlLayout& control);

}  // namespace rt
