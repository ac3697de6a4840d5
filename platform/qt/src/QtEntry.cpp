#include "QtEntry.h"

#include "QtConvert.h"

namespace rt {

QtEntry::QtEntry(int control, int width, QtPost post, QWidget* parent)
    : QLineEdit(parent), control_(control), post_(std::move(post)) {
    if (width > 0) setMaxLength(width);
    // textEdited, unlike textChanged, comes from the person only.
    connect(this, &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        postText(EventKind::ControlData);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        edited_ = false;
        postText(EventKind::Accepted);
    });
    // Also emitted after returnPressed, when edited_ is already false.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!edited_) return;
        edited_ = false;
        postText(EventKind::Accepted);
    });
}

void QtEntry::postText(EventKind kind) {
    Event e = Event::of(kind, control_);
    e.hasText = true;
    e.text = cp1252Text(this->text());
    const std::string posted = e.text;
    if (post_(std::move(e))) text_.personChanged(posted);
}

void QtEntry::applySnapshot(const ControlSnapshot& control) {
    if (!text_.take(control.text)) return;
    const QString shown = qtText(control.text);
    if (shown == text()) return;
    setText(shown);
    edited_ = false;
}

}  // namespace rt
