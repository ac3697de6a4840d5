#pragma once

// The style of the list controls: the application's style, except that row
// backgrounds, selected or not, are filled flat in the row's own colour and
// the current row is framed by a dotted line (some styles shade a selection or
// tint the focused row, which would change the colour a row asks for). Only
// list controls use it. One per backend; GUI thread only.

#include <QProxyStyle>

namespace rt {

class QtListStyle : public QProxyStyle {
  public:
    QtListStyle() : QProxyStyle(nullptr) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

}  // namespace rt
