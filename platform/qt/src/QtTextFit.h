#pragma once

// Fits a button's or a check box's text to the room its control leaves it.
// A control keeps the window's font and its size; a text that does not fit
// is drawn in that same font through a painter scaled across, so no second
// font is ever looked up or loaded. Scaled down to the narrowest that still
// reads as the face, what still does not fit (a check box that runs past the
// window's edge) shows as much as fits, and its tip keeps the whole text. GUI
// thread only.

#include <QAbstractButton>
#include <QPalette>

class QPainter;

namespace rt {

// The across scale a control draws its text at, 1 when it fits.
class QtTextScale {
  public:
    qreal textScale() const { return scale_; }
    void setTextScale(qreal scale) { scale_ = scale; }

  protected:
    QtTextScale() = default;
    ~QtTextScale() = default;
    QtTextScale(const QtTextScale&) = default;
    QtTextScale& operator=(const QtTextScale&) = default;

  private:
    qreal scale_ = 1;
};

// The pixels the control's text may take: a push button's width less its
// margins and its icon, as QtButton draws it; a check box's, from the end of
// its box to the control's edge or the window's, whichever comes first.
int textRoom(const QAbstractButton& control, int windowWidth);

// Sets the scale the control's text fits its room at, in the control's font.
void fitText(QAbstractButton& control, int windowWidth);

// Draws `text` in `room` as `scale` narrows it, cut at the room's edges.
void drawScaledText(QPainter& painter, const QWidget& control, const QRect& room, int flags,
                    const QString& text, const QPalette& palette, QPalette::ColorRole role,
                    qreal scale);

}  // namespace rt
