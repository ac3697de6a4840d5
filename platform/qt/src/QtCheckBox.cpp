#include "QtCheckBox.h"

namespace rt {

QtCheckBox::QtCheckBox(int control, const QString& text, QtPost post, QWidget* parent)
    : QCheckBox(text, parent), control_(control), post_(std::move(post)) {
    // `clicked`, unlike `toggled`, comes from the person only.
    connect(this, &QCheckBox::clicked, this, [this](bool ticked) {
        Event e = Event::accepted(control_);
        e.value = ticked ? 1 : 0;
        if (post_(e)) value_.personChanged(e.value);
    });
}

void QtCheckBox::applySnapshot(const ControlSnapshot& control) {
    if (control.value < 0) return;  // not bound: the box keeps what the person set
    if (value_.take(control.value) && isChecked() != (control.value != 0))
        setChecked(control.value != 0);
}

}  // namespace rt
