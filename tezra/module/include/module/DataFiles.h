#pragma once

// The binding of the suite's data files to an error manager.

class ErrorClass;

namespace module {

// Hands `errors` to the calling thread's file manager of each of the 350
// data files, in the suite's order from EXLS to EBB. A file whose manager
// KVOR could not make is skipped.
void bindDataFiles(ErrorClass* errors);

}  // namespace module
