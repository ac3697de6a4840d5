/*
 * Builds a throwaway PostgreSQL copy of a SQLite store and hands out login roles on it. The
 * constructor creates the database before filling it, and a non-empty uri_ then marks that there
 * is something to drop. Each desk adds its role to roles_, which the destructor walks after
 * dropping the database.
 */
#include "LargePgStore.h"

#include <unistd.h>

#include <cstdlib>

#include "LargeStore.h"
#include "PgSession.h"
#include "PgStore.h"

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
    if (uri_.empty()) return;
    // The database goes first, as PostgreSQL refuses to drop a role that still holds privileges in
    // it; FORCE ends sessions left open.
    admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    for (const auto& role : roles_) admin("DROP ROLE IF EXISTS " + role);
}

std::string LargePgStore::deskUri(const std::string& user) {
    auto opened = koblib::PgStore::open(uri_, {});
    if (!opened.ok()) fail(opened.failure().reason);
    koblib::PgStore& store = *opened.value();
    if (roles_.empty()) {
        if (auto setUp = store.setUpRoles(); !setUp.ok()) fail(setUp.failure().reason);
        roles_ = {name_ + "_koblib_admins", name_ + "_koblib_desks"};
    }
    // Digits and the copy's name, so it may be written into SQL.
    const std::string role = name_ + "_desk" + std::to_string(roles_.size() - 1);
    admin("CREATE ROLE " + role + " LOGIN");
    roles_.insert(roles_.begin(), role);
    if (auto mapped = store.mapRole(role, user); !mapped.ok()) fail(mapped.failure().reason);
    // The server's URI, as this role, on the copy.
    const auto scheme = serverUri_.find("://") + 3;
    // Any user and password before the host are replaced: ana@db:5432/postgres becomes
    // koblib_bench_77_desk1@db:5432/koblib_bench_77.
    const auto at = serverUri_.find('@', scheme);
    const auto host = at == std::string::npos ? scheme : at + 1;
    return serverUri_.substr(0, scheme) + role + "@" +
           serverUri_.substr(host, serverUri_.rfind('/') - host) + "/" + name_;
}

void LargePgStore::admin(const std::string& sql) const {
    // Connects to the server's own database, since PostgreSQL cannot drop the one a session is
    // using.
    auto connection = koblib::PgSession::open(serverUri_, {});
    if (!connection.ok()) fail(connection.failure().reason);
    const auto done = connection.value()->execute(sql.c_str(), "managing the benchmark's database");
    if (!done.ok()) fail(done.failure().reason);
}

}  // namespace benchstore
