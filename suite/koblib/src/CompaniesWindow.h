#pragma once

// KOB070's window "Compañias de Acceso": the companies the user may reach,
// by code and name, until "&Cerrar" or the window's close. It belongs to the
// thread that makes it; none of its calls may come from another thread.

#include <vector>

#include "Store.h"
#include "runtime/Queue.h"
#include "runtime/Window.h"

namespace koblib {

class CompaniesWindow {
  public:
    enum Control : int {
        kCompanies = 1,
        kClose = 2,
    };

    explicit CompaniesWindow(const std::vector<Company>& companies);

    // Opens the window and runs its event loop; returns once it has closed.
    void run();

  private:
    struct Row {
        char text[64];  // "code  name"
    };

    rt::Queue<Row> rows_;
    rt::Window window_;
};

}  // namespace koblib
