/*
 * Turns the outcome of openServerStore into a bare pointer or a filled Failure.
 */
#include "ServerModule.h"

#include "ServerStores.h"

// Neither settings nor failure may be null; failure is written only when opening fails.
extern "C" koblib::StoreBackend* koblib_open_server_store(const char* uri,
                                                          const koblib::ServerSettings* settings,
                                                          koblib::Failure* failure) {
    auto opened = koblib::openServerStore(uri, *settings);
    if (!opened.ok()) {
        *failure = opened.failure();
        return nullptr;
    }
    return opened.value().release();
}
