#include "QtAccessibleNames.h"

#include <array>

#include "QtConvert.h"
#include "runtime/Text.h"

namespace rt {
namespace {

struct Named {
    const char* layoutName;  // the control as its layout names it
    ControlKind kind;
    const char16_t* name;
    const char16_t* description;
};

// The tree window's controls that show no text of their own.
constexpr std::array kNamed{
    Named{"?BUTTON3", ControlKind::Button, u"Ocultar menú",
          u"Oculta la ventana del menú y avisa a la aplicación"},
    Named{"?LIST2", ControlKind::DropList, u"Lista de procedimientos",
          u"Elige cualquier fila del menú y la muestra en el árbol"},
    Named{"?SHEET1", ControlKind::Sheet, u"Búsqueda", u"Búsqueda y botones del árbol"},
    Named{"?TAB1", ControlKind::Tab, u"Buscar", u"Buscar en el árbol y abrirlo o cerrarlo"},
};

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
    return u"Control";
}

// A caption without its mnemonic marks: "&Expandir Todo" reads "Expandir Todo".
QString withoutMnemonic(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;  // "&&" is one "&"
        out += caption[i];
    }
    return out;
}

}  // namespace

QtAccessibleText accessibleText(const ControlLayout& control) {
    const QString text = withoutMnemonic(qtText(control.text));
    QString tip = qtText(control.tip);
    if (tip.isEmpty()) tip = qtText(parseListFormat(control.format).tip);

    if (!text.isEmpty()) return {text, tip.isEmpty() ? text : tip};
    if (!tip.isEmpty()) {
        const QString message = qtText(control.message);
        return {tip, message.isEmpty() ? tip : message};
    }
    for (const Named& n : kNamed)
        if (n.kind == control.kind && upper(control.name) == n.layoutName)
            return {QString::fromUtf16(n.name), QString::fromUtf16(n.description)};
    const QString kind = QString::fromUtf16(kindName(control.kind));
    return {kind, kind};
}

}  // namespace rt
