#include "QtCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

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

void QtCheckBox::paintEvent(QPaintEvent* event) {
    if (textScale() >= 1) {
        QCheckBox::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The box and its focus frame as the style draws them, then the text.
    const QString text = opt.text;
    opt.text.clear();
    p.drawControl(QStyle::CE_CheckBox, opt);
    opt.text = text;
    const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
    const int mnemonic = style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this)
                             ? Qt::TextShowMnemonic
                             : Qt::TextHideMnemonic;
    drawScaledText(p, *this, room, Qt::AlignLeft | Qt::AlignVCenter | mnemonic, text, opt.palette,
                   QPalette::WindowText, textScale());
}

}  // namespace rt
