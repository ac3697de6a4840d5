#include "components/Files.h"

#include "kvor.h"

namespace components {

// The macro defines functions, so there is no expression to parenthesise.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TEZRA_FORWARD_ACCESS(label) \
    FileManager* ACCESS_##label() { \
        return ::ACCESS_##label();  \
    }
// NOLINTEND(bugprone-macro-parentheses)
KVOR_FILE_LABELS(TEZRA_FORWARD_ACCESS)
#undef TEZRA_FORWARD_ACCESS

}  // namespace components
