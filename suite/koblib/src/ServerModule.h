#pragma once

// The one entry point of libkoblib_pg.so, found by name when libkoblib.so
// loads it. Both are built together, so C++ types cross between them.

#include "Failure.h"
#include "ServerSettings.h"
#include "StoreBackend.h"

#define KOBLIB_SERVER_ENTRY "koblib_open_server_store"

// The store at `uri`, to be deleted by the caller; null with `failure` set
// when it cannot be opened.
extern "C" koblib::StoreBackend* koblib_open_server_store(const char* uri,
                                                          const koblib::ServerSettings* settings,
                                                          koblib::Failure* failure);
using KoblibOpenServerStore = decltype(&koblib_open_server_store);
