/*
 * Builds a message box from a request and turns the button clicked back into the runtime's value.
 * One table, kButtons, serves both directions: the constructor walks it to add the buttons whose
 * bits are set, and answer() searches it by standard button. A button must therefore have a row
 * there to be shown or reported.
 */
#include "QtMessageBox.h"

#include <QAbstractButton>
#include <QPushButton>
#include <array>

#include "QtConvert.h"

namespace rt {
namespace {

struct ButtonText {
    Button button;
    QMessageBox::StandardButton standard;
    const char16_t* text;
};

// In the order a box shows them.
constexpr std::array kButtons{
    ButtonText{kButtonOk, QMessageBox::Ok, u"Aceptar"},
    ButtonText{kButtonYes, QMessageBox::Yes, u"&Sí"},
    ButtonText{kButtonNo, QMessageBox::No, u"&No"},
    ButtonText{kButtonAbort, QMessageBox::Abort, u"&Anular"},
    ButtonText{kButtonRetry, QMessageBox::Retry, u"&Reintentar"},
    ButtonText{kButtonIgnore, QMessageBox::Ignore, u"&Omitir"},
    ButtonText{kButtonCancel, QMessageBox::Cancel, u"Cancelar"},
};

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Hand:
            return QMessageBox::Critical;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardOf(Button button) {
    for (const ButtonText& b : kButtons)
        if (b.button == button) return b.standard;
    // A value without a row gives NoButton, for which the box has no button, so the constructor
    // then leaves the escape button unset.
    return QMessageBox::NoButton;
}

}  // namespace

QtMessageBox::QtMessageBox(const MessageBoxRequest& request, QWidget* parent)
    : QMessageBox(parent) {
    setWindowTitle(qtText(request.caption));
    setIcon(qtIcon(request.icon));
    setTextFormat(Qt::PlainText);  // a text is never markup, whatever it holds
    QStringList lines;
    for (const std::string& line : request.lines()) lines.push_back(qtText(line));
    setText(lines.join(u'\n'));

    // A request with no button bits gets OK alone. The substituted mask is also the one the escape
    // button is chosen from.
    const unsigned buttons = request.buttons ? request.buttons : unsigned{kButtonOk};
    for (const ButtonText& b : kButtons) {
        if (!(buttons & b.button)) continue;
        QPushButton* button = addButton(b.standard);
        // Only the caption is replaced; the button stays the standard one it was added as, which
        // is how answer() recognises it.
        button->setText(QString::fromUtf16(b.text));
        if (request.defaultButton == b.button) setDefaultButton(button);
    }
    // Closing the box answers what Escape answers: the button that does least.
    if (QAbstractButton* least = button(standardOf(leastActionButton(buttons))))
        setEscapeButton(least);
}

std::optional<rt::Button> QtMessageBox::answer() const {
    QAbstractButton* clicked = clickedButton();
    // Nothing has been clicked yet, or the box ended without a button.
    if (!clicked) return std::nullopt;
    const StandardButton standard = this->standardButton(clicked);
    for (const ButtonText& b : kButtons)
        if (b.standard == standard) return b.button;
    return std::nullopt;
}

}  // namespace rt
