#pragma once

// One list of cases for both backends: a test suite parameterised on the
// backend makes a new empty store of it for each test, an SQLite file in a
// folder of its own or a database of its own on the test server.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PgServer.h"
#include "PgStore.h"
#include "SqliteStore.h"
#include "StoreFiles.h"

namespace koblib::testing {

enum class Backend { Sqlite, Postgresql };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
}

// A new empty store, and a way to open it again.
class BackendStore {
  public:
    explicit BackendStore(Backend backend) : backend_(backend) {
        if (backend == Backend::Sqlite) {
            location_ = folder_ / "koblib.sqlite";
            const auto made = SqliteStore::create(location_, Contents::Empty);
            EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.failure().reason);
        } else {
            database_ = std::make_unique<TestDatabase>();
            location_ = database_->uri();
            const auto made = PgStore::create(location_, {});
            EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.failure().reason);
        }
    }

    const std::string& location() const { return location_; }

    // The store opened afresh, as another program would; null after a test failure.
    std::unique_ptr<StoreBackend> open() const {
        if (backend_ == Backend::Sqlite) {
            auto opened = SqliteStore::open(location_, Opening::MustExist, 1000);
            EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.failure().reason);
            return opened.ok() ? std::move(opened.value()) : nullptr;
        }
        auto opened = PgStore::open(location_, ServerSettings{});
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.failure().reason);
        return opened.ok() ? std::move(opened.value()) : nullptr;
    }

    // Runs fixed SQL on the store as another program would, past KOBLIB.
    void runAsAnotherProgram(const std::string& sql) const {
        if (backend_ == Backend::Sqlite) return executeSql(location_, sql);
        auto session = PgSession::open(location_, {});
        ASSERT_TRUE(session.ok()) << session.failure().reason;
        const auto done = session.value()->execute(sql.c_str(), "changing it");
        EXPECT_TRUE(done.ok()) << sql << ": " << done.failure().reason;
    }

  private:
    Backend backend_;
    testsupport::TemporaryFolder folder_;
    std::unique_ptr<TestDatabase> database_;
    std::string location_;
};

}  // namespace koblib::testing

// In a parameterised fixture's SetUp: skips the PostgreSQL cases when no
// test server runs.
#define KOBLIB_NEED_BACKEND(backend) \
    if ((backend) == ::koblib::testing::Backend::Postgresql) KOBLIB_NEED_SERVER()

#define KOBLIB_ON_BOTH_BACKENDS(suite)                                                  \
    INSTANTIATE_TEST_SUITE_P(Backends, suite,                                           \
                             ::testing::Values(::koblib::testing::Backend::Sqlite,      \
                                               ::koblib::testing::Backend::Postgresql), \
                             ::koblib::testing::backendName)
