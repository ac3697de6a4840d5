#pragma once

// Where the runtime's values meet Qt's: Windows-1252 texts, 0x00BBGGRR
// colours and the layouts' fonts. Pure functions; the font ones use Qt's font
// database and so belong on the GUI thread.

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/Layout.h"

namespace rt {

QString qtText(std::string_view cp1252);
std::string cp1252Text(const QString& text);

// No colour for kNoColour: the widget keeps its own.
std::optional<QColor> qtColour(Colour colour);

// A layout's font on top of `base` (the window's font, or the application's):
// with neither face nor size it is the base itself; otherwise an empty face or
// zero points keep the base's. A face that is not installed
// is replaced by its stand-in; when neither is there, `warn` is told and the
// font database picks a face.
QFont qtFont(const Font& font, const QFont& base, const std::function<void(const QString&)>& warn);

}  // namespace rt
