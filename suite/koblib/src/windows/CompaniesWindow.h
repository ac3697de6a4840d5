#pragma once

// KOB070's window "Compañias de Acceso": every company of the store and
// whether the user may reach it. A user whose grant for KOB070 in the
// application carries the change right may give or take their own access
// ("&Cambiar Acceso", then "&Guardar"); anyone else only looks. Access that
// every user has is changed with the administration tool, not here.
//
// It asks the store through Security's own calls, which leave KVOR's four
// rights alone. It belongs to the thread that makes it; none of its calls
// may come from another thread.

#include <string>
#include <string_view>
#include <vector>

#include "Security.h"
#include "runtime/Queue.h"
#include "runtime/Window.h"

namespace koblib {

class CompaniesWindow {
  public:
    enum Control : int {
        kUser = 1,
        kCompanies = 2,
        kMessage = 3,
        kToggle = 4,
        kSave = 5,
        kClose = 6,
    };

    CompaniesWindow(Security& security, std::string_view user, std::string_view application);

    // Reads the store, opens the window and runs its event loop; returns
    // once it has closed.
    void run();

    bool editable() const { return editable_; }

  private:
    struct Row {
        char text[100];  // "code — name — access"
    };

    void load();
    void show();
    void toggle(int row);
    bool changed() const;
    // True when saved (or nothing to save); otherwise it has told the person why.
    bool save();
    void say(std::string_view message);

    Security& security_;
    const std::string user_;
    const std::string application_;
    std::vector<CompanyReach> companies_;
    std::vector<bool> own_;  // the access as the person has set it
    bool editable_ = false;

    rt::Queue<Row> rows_;
    rt::Window window_;
};

}  // namespace koblib
