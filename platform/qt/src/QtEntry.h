#pragma once

// A text entry control. What a person types goes to the window as
// ControlData with the text after each change; Enter confirms it as an
// Accepted event with the text. Leaving the entry confirms nothing, and
// Escape puts back the text the program showed. An entry narrower than what
// it holds grows over its place while it has the focus, so that the whole
// text being typed shows, and its message when empty; at rest it is its
// layout's size again, too small for the message. GUI thread only.

#include <QLineEdit>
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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void postText(EventKind kind);

    int control_;
    QtPost post_;
    QtEcho<std::string> text_;
    QString shown_;  // the program's text, as the last snapshot showed it
    QRect resting_, editing_;
    QString message_;
};

}  // namespace rt
