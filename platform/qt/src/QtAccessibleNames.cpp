/*
 * Picks what assistive tools read for a control from its layout: sources are tried in a fixed
 * order and the first with text supplies the name. The description then comes from a companion
 * field of that source, or repeats the name when that field is empty.
 */
#include "QtAccessibleNames.h"

#include "QtConvert.h"

namespace rt {
namespace {

const char16_t* kindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::TreeList:
            return u"Árbol";
        case ControlKind::DropList:
            return u"Lista desplegable";
        case ControlKind::List:
            return u"Lista";
        case ControlKind::Sheet:
            return u"Hoja";
        case ControlKind::Tab:
            return u"Pestaña";
        case ControlKind::CheckBox:
            return u"Casilla";
        case ControlKind::Entry:
            return u"Entrada de texto";
        case ControlKind::Button:
            return u"Botón";
        case ControlKind::Prompt:
            return u"Etiqueta";
    }
    // Kinds without a case above still get a word, so the result is never null.
    return u"Control";
}

// A caption without its mnemonic marks: "&Expandir Todo" reads "Expandir Todo".
QString withoutMnemonic(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A lone "&" at the very end is kept, as nothing follows it to mark: "A&" stays "A&".
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;  // "&&" is one "&"
        out += caption[i];
    }
    return out;
}

}  // namespace

QtAccessibleText accessibleText(const ControlLayout& control) {
    const QString text = withoutMnemonic(qtText(control.text));
    QString tip = qtText(control.tip);
    // The list format's tip counts only when the control has none of its own.
    if (tip.isEmpty()) tip = qtText(parseListFormat(control.format).tip);

    // The layout's own words come first: its author chose them for this control.
    if (!control.accessibleName.empty()) {
        const QString name = qtText(control.accessibleName);
        const QString description = qtText(control.accessibleDescription);
        return {name, description.isEmpty() ? name : description};
    }
    // Tested after the marks are gone: "&Abrir" without a tip gives "Abrir" twice.
    if (!text.isEmpty()) return {text, tip.isEmpty() ? text : tip};
    if (!tip.isEmpty()) {
        const QString message = qtText(control.message);
        return {tip, message.isEmpty() ? tip : message};
    }
    const QString kind = QString::fromUtf16(kindName(control.kind));
    return {kind, kind};
}

}  // namespace rt
