#include "LargePgStore.h"

#include <unistd.h>

#include <cstdlib>

#include "LargeStore.h"
#include "PgSession.h"

namespace benchstore {

LargePgStore::LargePgStore(const std::string& sqlitePath) {
    const char* server = std::getenv("KOBLIB_TEST_PG_URI");
    if (!server || !*server) return;
    serverUri_ = server;
    // A name of digits made here, so it may be written into SQL.
    name_ = "koblib_bench_" + std::to_string(::getpid());
    admin("CREATE DATABASE " + name_);
    uri_ = serverUri_.substr(0, serverUri_.rfind('/') + 1) + name_;
    runAdminTool({"--store", sqlitePath, "copy", sqlitePath, uri_});
}

LargePgStore::~LargePgStore() {
    if (!uri_.empty()) admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

void LargePgStore::admin(const std::string& sql) const {
    auto connection = koblib::PgSession::open(serverUri_, {});
    if (!connection.ok()) fail(connection.failure().reason);
    const auto done = connection.value()->execute(sql.c_str(), "managing the benchmark's database");
    if (!done.ok()) fail(done.failure().reason);
}

}  // namespace benchstore
