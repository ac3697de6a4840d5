#pragma once

// The text form of a whole security store, which the administration tool
// exports, lists and imports. UTF-8, one row a line, in this order:
//
//   koblib-store 1
//   group "ADM" "Administradores"
//   user "ana" "ADM"                         (a user in no group: -)
//   grant user "ana" "TEZRA" "Tezra:TreeApp" add,change
//   grant group "ADM" * * add,change,delete,view-only
//   grant everyone * "Zur:BrwThy" run        (run: none of the four rights)
//   procedure "TEZRA" "Tezra:TreeApp" "TEZRA" "Tezra_TreeApp"
//   security "TEZRA" "Tezra:TreeApp"
//   control "TEZRA" "ADM" "Tezra:TreeApp" "?Button4" hidden
//   company "01" "Compañía Principal"
//   access everyone "01"
//   access user "ana" "02"
//
// Texts are in double quotes with \\, \", \t, \n, \r and \xHH escapes, so
// any name reads back as the same bytes; * is every application or
// procedure. A control's setting is unrestricted, hidden, disabled,
// request2 or, for any other two characters a store holds, those in quotes.
// Blank lines and lines starting with # are skipped. Each row is given once:
// a second row of a kind with the same key (a group's or a company's code, a
// user's name, a grant's grantee, application and procedure, a procedure's
// or its security's application and name, a control setting's application,
// group, procedure and control, an access's user and company, compared as
// the store compares them) is refused with both lines. Pure and thread-safe.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Outcome.h"
#include "StoreRows.h"

namespace koblib {

// One row of the file, with the line it came from.
struct ExportEntry {
    int line = 0;
    std::variant<Group, User, Grant, KnownProcedure, SecuredProcedure, ControlRule, Company,
                 CompanyAccess>
        row;
};

std::string writeExport(const StoreContents& contents);

// Every row of the file in its order; or, for the first line that cannot be
// read or repeats a row, a Refused failure whose reason names the line.
Outcome<std::vector<ExportEntry>> readExport(std::string_view text);

}  // namespace koblib
