#pragma once

// A text entry control. What a person types goes to the window as
// ControlData with the text after each change; Enter confirms it as an
// Accepted event with the text. Leaving the entry confirms nothing, and
// Escape puts back the text the program showed. An entry narrower than what
// it holds grows over its place while it has the focus, so that the whole
// text being typed shows, and its message when empty; at rest it is its
// layout's size again, too small for the message. GUI thread only.
//
// A focused entry repaints its cursor's few pixels at each blink, and Qt
// draws the whole entry for it, laying out the message text anew each time.
// Nothing else changes between blinks, so after two blinks have been drawn
// in full the entry keeps both pictures and copies them by turns until
// anything else repaints it.

#include <QImage>
#include <QLineEdit>
#include <array>
#include <string>

#include "QtEcho.h"
#include "QtPost.h"
#include "runtime/Snapshot.h"

namespace rt {

class QtEntry : public QLineEdit {
  public:
    // `width` is the most characters the entry takes; 0 for no limit.
    QtEntry(int control, int width, QtPost post, QWidget* parent);

    // Where the entry sits at rest and while the person edits it, in its
    // parent's pixels.
    void setPlaces(const QRect& resting, const QRect& editing);
    // Shown in the entry while it has the focus and is empty.
    void setMessage(const QString& message) { message_ = message; }
    void applySnapshot(const ControlSnapshot& control);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void postText(EventKind kind);
    // Draws the entry as Qt does now into blink picture `n`, unless it has
    // been repainted in full since blink `n` was drawn.
    void keepBlinkPicture(int n, int repaints);

    int control_;
    QtPost post_;
    QtEcho<std::string> text_;
    QString shown_;  // the program's text, as the last snapshot showed it
    QRect resting_, editing_;
    QString message_;
    // The entry as each of the two blinks shows it, since its last full
    // repaint; used once both are kept.
    std::array<QImage, 2> blinks_;
    int repaints_ = 0;      // full repaints so far
    int blinksDrawn_ = 0;   // blinks drawn by Qt since the last one
    int blinksKept_ = 0;    // of those, kept as pictures
    int lastBlink_ = 0;     // the picture the last blink showed
    bool keeping_ = false;  // Qt is drawing into a picture, not the screen
};

}  // namespace rt
