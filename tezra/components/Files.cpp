#include "components/Files.h"

#include "kvor.h"

namespace components {

#define TEZRA_FORWARD_ACCESS(label) \
    FileManager* ACCESS_##label() { \
        return ::ACCESS_##label();  \
    }
KVOR_FILE_LABELS(TEZRA_FORWARD_ACCESS)
#undef TEZRA_FORWARD_ACCESS

}  // namespace components
