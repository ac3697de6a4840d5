// Server stores where the code that reaches them is linked in.

#include "PgStore.h"
#include "ServerStores.h"

namespace koblib {

Outcome<std::unique_ptr<StoreBackend>> openServerStore(const std::string& uri,
                                                       const ServerSettings& settings) {
    auto opened = PgStore::open(uri, settings);
    if (!opened.ok()) return opened.failure();
    return std::unique_ptr<StoreBackend>(std::move(opened.value()));
}

// Nothing was loaded.
void releaseServerStores() {}

}  // namespace koblib
