/*
 * Shows which companies one user reaches and, given the right, lets that be changed. load fills
 * companies_ with the stored state and own_ with an editable copy at the same indexes; toggle
 * flips entries in own_ alone, and the difference between the two is what show marks, changed
 * reports and save writes. A successful save copies own_ back, so the two agree again. Rows on the
 * screen count from 1, the vectors from 0. run calls load before anything else, since load decides
 * editable_ and gives both vectors their entries.
 */
#include "CompaniesWindow.h"

#include "RowText.h"
#include "runtime/MessageBox.h"
#include "runtime/Text.h"

namespace koblib {
namespace {

constexpr const char* kTitle = "Compa\xF1ias de Acceso";
// The grant that lets a user change access here.
constexpr const char* kProcedure = "KOB070";
constexpr const char* kDash = " \x97 ";  // an em dash in Windows-1252

rt::WindowLayout layoutFor(std::string_view user) {
    using K = rt::ControlKind;
    using W = CompaniesWindow;
    rt::WindowLayout layout;
    layout.width = 240;
    layout.height = 164;
    layout.title = kTitle;
    auto list = rt::control(W::kCompanies, "?EMPRESAS", K::List, 0, 8, 22, 224, 92);
    list.format = "224L(2)|M";
    layout.controls = {
        rt::control(W::kUser, "?USUARIO", K::Prompt, 0, 8, 8, 224, 10,
                    "Usuario: " + std::string(user)),
        std::move(list),
        rt::control(W::kMessage, "?MENSAJE", K::Prompt, 0, 8, 120, 224, 10),
        rt::control(W::kToggle, "?CAMBIAR", K::Button, 0, 8, 142, 70, 14, "&Cambiar Acceso"),
        rt::control(W::kSave, "?GUARDAR", K::Button, 0, 136, 142, 46, 14, "&Guardar"),
        rt::control(W::kClose, "?CERRAR", K::Button, 0, 186, 142, 46, 14, "&Cerrar"),
    };
    return layout;
}

}  // namespace

CompaniesWindow::CompaniesWindow(Security& security, std::string_view user,
                                 std::string_view application)
    : security_(security), user_(user), application_(application), window_(layoutFor(user)) {
    // rows_ is declared before window_, so it is constructed first and destroyed last, and the
    // binding does not outlive the queue.
    window_.bindQueue(kCompanies, rows_, sizeof(Row::text));
}

void CompaniesWindow::say(std::string_view message) {
    window_.setControlText(kMessage, message);
}

void CompaniesWindow::load() {
    auto list = security_.companies(user_);
    if (!list.ok()) {
        say("No se puede usar el almac\xE9n de seguridad: " + rt::fromUtf8(list.failure().reason));
    } else {
        companies_ = std::move(list.value().companies);
        for (const auto& c : companies_) own_.push_back(c.own);
        const auto rights = security_.rightsOf(kProcedure, application_, user_);
        // A failed lookup, no grant at all and a grant without the change right count alike: the
        // person can only look.
        const bool mayChange = rights.ok() && rights.value() && rights.value()->change;
        editable_ = mayChange && !list.value().readOnly;
        if (list.value().readOnly)
            say("El almac\xE9n de seguridad solo se puede leer: solo consulta.");
        else if (!mayChange)
            say("Solo consulta: su permiso para KOB070 no incluye modificar.");
    }
    // This also runs after a failed read, when editable_ is still false and companies_ empty; the
    // window then opens with its message and can only be closed.
    window_.setControlDisabled(kToggle, !editable_);
    window_.setControlDisabled(kSave, !editable_);
    show();
    if (!companies_.empty()) window_.select(kCompanies, 1);
}

void CompaniesWindow::show() {
    rows_.empty();
    for (std::size_t n = 0; n < companies_.size(); ++n) {
        const auto& c = companies_[n];
        // everyone wins over own_, so a company open to all users says so whatever the user's own
        // entry is.
        std::string access = c.everyone ? "S\xED (todos los usuarios)" : own_[n] ? "S\xED" : "No";
        if (own_[n] != c.own) access += "  (cambiado)";
        // Dashes, not padding: the person's font need not be fixed-width.
        setText(rows_.buffer().text, c.company.code + kDash + c.company.name + kDash + access);
        rows_.append();
    }
}

void CompaniesWindow::toggle(int row) {
    // A row outside 1 to the number of companies is ignored, which keeps n a valid index for both
    // vectors.
    if (!editable_ || row < 1 || row > static_cast<int>(companies_.size())) return;
    const auto n = static_cast<std::size_t>(row - 1);
    if (companies_[n].everyone) {
        rt::messageBox(&window_,
                       "Todos los usuarios alcanzan esta compa\xF1\xED"
                       "a.|"
                       "Eso se cambia con koblib-admin.",
                       kTitle, rt::Icon::Information, rt::kButtonOk, rt::kButtonOk);
        return;
    }
    own_[n] = !own_[n];
    show();
    // show has just rebuilt the list, so the person's row is selected again.
    window_.select(kCompanies, row);
}

bool CompaniesWindow::changed() const {
    for (std::size_t n = 0; n < companies_.size(); ++n)
        if (own_[n] != companies_[n].own) return true;
    return false;
}

bool CompaniesWindow::save() {
    std::vector<std::pair<std::string, bool>> access;
    // Only differences go to the store: a company flipped twice is back at its stored value and is
    // left out.
    for (std::size_t n = 0; n < companies_.size(); ++n)
        if (own_[n] != companies_[n].own) access.emplace_back(companies_[n].company.code, own_[n]);
    if (access.empty()) return true;
    const auto saved = security_.setCompanyAccess(user_, application_, access);
    if (saved.ok()) {
        // Reached only once the store has accepted the changes; after a failure own_ keeps them
        // for another try.
        for (std::size_t n = 0; n < companies_.size(); ++n) companies_[n].own = own_[n];
        show();
        return true;
    }
    rt::messageBox(&window_, "No se guard\xF3 nada.|" + rt::fromUtf8(saved.failure().reason),
                   kTitle, rt::Icon::Hand, rt::kButtonOk, rt::kButtonOk);
    return false;
}

void CompaniesWindow::run() {
    load();
    window_.open();
    for (;;) {
        const rt::Event event = window_.waitEvent();
        const bool closing = event.kind == rt::EventKind::CloseWindow ||
                             (event.kind == rt::EventKind::Accepted && event.control == kClose);
        if (closing) {
            if (!editable_ || !changed()) break;
            const auto answer =
                rt::messageBox(&window_, "Hay cambios sin guardar.|\xBFGuardarlos antes de cerrar?",
                               kTitle, rt::Icon::Question,
                               rt::kButtonYes | rt::kButtonNo | rt::kButtonCancel, rt::kButtonYes);
            // Yes closes only if the save succeeds; a failed save, like Cancel, returns to the
            // window with the changes kept.
            if (answer == rt::kButtonNo || (answer == rt::kButtonYes && save())) break;
            continue;
        }
        if (event.kind != rt::EventKind::Accepted) continue;
        if (event.control == kToggle) toggle(window_.selected(kCompanies));
        if (event.control == kCompanies && event.row > 0) toggle(event.row);
        // The result can be ignored: save reports its own failure, and the window stays open
        // either way.
        if (event.control == kSave) save();
    }
    window_.close();
}

}  // namespace koblib
