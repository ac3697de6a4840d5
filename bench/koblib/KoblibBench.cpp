// Timings of KOBLIB's security calls on a store of 10,000 users in 100
// groups and 1,000 procedures, with 35,000 grants (own, group and
// everyone's) and 5,000 control settings:
// - O_VERIFI's answer (Security::verify: the grant query, the union of the
//   user's, the group's and everyone's grants, and the four rights set in
//   KVOR), for a user with grants, one known only through the group, and
//   one refused;
// - LEERSCC's answer (Security::controlSecurity) for a stored and an
//   unrestricted control;
// - LEERSPR's and KOBLIB_UserGroup's answers, and the grant query alone,
//   for comparison.
// - on PostgreSQL, when KOBLIB_TEST_PG_URI names a server (as under
//   suite/koblib/tests/pg/start-server.sh), the same store copied into a
//   database of its own: O_VERIFI's and LEERSCC's queries through a warm
//   pool, with the median and the 99th percentile of single calls as
//   counters (p50_us, p99_us).
// The journal is off, as the calls' own cost is what is measured. Run with
// --benchmark_repetitions=9 --benchmark_report_aggregates_only=true and read
// the medians.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PgStore.h"
#include "Security.h"
#include "Store.h"

namespace {

constexpr int kUsers = 10000, kGroups = 100, kProcedures = 1000;
const char* const kApplication = "TEZRA       ";
const char* const kControls[] = {"?loc:find", "?Button7", "?Button8", "?Button3", "?Button4"};

std::string user(int n) {
    return "usuario" + std::to_string(n);
}
std::string group(int n) {
    char code[5];
    std::snprintf(code, sizeof code, "G%03d", n);
    return code;
}
std::string procedure(int n) {
    return "Modulo:Procedimiento" + std::to_string(n);
}

void check(const koblib::Outcome<koblib::Done>& done) {
    if (!done.ok()) {
        std::fprintf(stderr, "%s\n", done.failure().reason.c_str());
        std::exit(1);
    }
}

// The store, made once for the whole run and removed at exit.
struct LargeStore {
    LargeStore() {
        folder =
            std::filesystem::temp_directory_path() / ("bench_koblib." + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "koblib.sqlite").string();
        check(koblib::Store::create(path, koblib::Contents::Empty));
        auto opened = koblib::Store::open(path, koblib::Opening::MustExist, 1000);
        auto& store = *opened.value();
        check(store.transaction([&]() -> koblib::Outcome<koblib::Done> {
            for (int g = 0; g < kGroups; ++g) check(store.addGroup(group(g), "Grupo"));
            for (int u = 0; u < kUsers; ++u) check(store.addUser(user(u), group(u % kGroups)));
            for (int p = 0; p < kProcedures; ++p)
                check(store.setProcedureSecurity(procedure(p), kApplication, true));
            // Each group may run 50 procedures, each user 2 more of their own,
            // everyone 10, and every group has 10 procedures' controls set.
            for (int g = 0; g < kGroups; ++g)
                for (int k = 0; k < 50; ++k)
                    check(store.grant({koblib::Grantee::group(group(g)), kApplication,
                                       procedure((g * 7 + k) % kProcedures)},
                                      {true, false, false, false}));
            for (int u = 0; u < kUsers; ++u)
                for (int k = 0; k < 2; ++k)
                    check(store.grant({koblib::Grantee::user(user(u)), kApplication,
                                       procedure((u * 13 + k * 500) % kProcedures)},
                                      {false, true, false, false}));
            for (int k = 0; k < 10; ++k)
                check(store.grant({koblib::Grantee::everyone(), kApplication, procedure(k * 97)},
                                  {false, false, false, true}));
            for (int g = 0; g < kGroups; ++g)
                for (int k = 0; k < 10; ++k)
                    for (const char* control : kControls)
                        check(store.setControl(group(g), control, procedure((g + k) % kProcedures),
                                               kApplication, koblib::ControlSetting::Disabled));
            return koblib::Done{};
        }));
        koblib::Settings settings;
        settings.storePath = path;
        settings.busyTimeoutMs = 1000;
        security = std::make_unique<koblib::Security>(settings);
    }
    ~LargeStore() {
        security.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::string path;
    std::unique_ptr<koblib::Security> security;
};

LargeStore& largeStore() {
    static LargeStore store;
    return store;
}

// Whose rights are asked for, and which procedure.
enum Asking { OwnGrant, GroupGrant, Refused };

void BM_Verify(benchmark::State& state) {
    auto& security = *largeStore().security;
    const auto asking = static_cast<Asking>(state.range(0));
    int n = 0;
    for (auto _ : state) {
        const int u = n++ % kUsers;
        const int g = u % kGroups;
        const std::string asked = asking == OwnGrant     ? procedure((u * 13) % kProcedures)
                                  : asking == GroupGrant ? procedure((g * 7 + 3) % kProcedures)
                                                         : "Modulo:SinPermiso";
        benchmark::DoNotOptimize(security.verify(asked, kApplication, user(u)));
    }
}
BENCHMARK(BM_Verify)->ArgName("asking")->Arg(OwnGrant)->Arg(GroupGrant)->Arg(Refused);

void BM_ControlSecurity(benchmark::State& state) {
    auto& security = *largeStore().security;
    const bool stored = state.range(0) == 1;
    int n = 0;
    for (auto _ : state) {
        const int g = n++ % kGroups;
        const int p = stored ? (g + 4) % kProcedures : (g + 500) % kProcedures;
        benchmark::DoNotOptimize(
            security.controlSecurity(group(g), "?Button4", procedure(p), kApplication, -1));
    }
}
BENCHMARK(BM_ControlSecurity)->ArgName("stored")->Arg(1)->Arg(0);

void BM_ProcedureSecurity(benchmark::State& state) {
    auto& security = *largeStore().security;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            security.procedureSecurity(procedure(n++ % kProcedures), kApplication));
}
BENCHMARK(BM_ProcedureSecurity);

// The grant query alone, on a connection of its own: what O_VERIFI adds to
// it is the rest.
void BM_GrantQuery(benchmark::State& state) {
    auto opened = koblib::Store::open(largeStore().path, koblib::Opening::MustExist, 1000);
    auto& store = *opened.value();
    int n = 0;
    for (auto _ : state) {
        const int u = n++ % kUsers;
        benchmark::DoNotOptimize(
            store.grantFor(procedure((u * 13) % kProcedures), kApplication, user(u)));
    }
}
BENCHMARK(BM_GrantQuery);

void BM_UserGroup(benchmark::State& state) {
    auto& security = *largeStore().security;
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(security.userGroup(user(n++ % kUsers)));
}
BENCHMARK(BM_UserGroup);

// The large store copied into a database of its own on the server, dropped
// at exit; null when no server is named.
struct LargePgStore {
    LargePgStore() {
        const char* server = std::getenv("KOBLIB_TEST_PG_URI");
        if (!server) return;
        serverUri = server;
        // A name of digits made here, so it may be written into SQL.
        name = "koblib_bench_" + std::to_string(::getpid());
        admin("CREATE DATABASE " + name);
        const std::string uri = serverUri.substr(0, serverUri.rfind('/') + 1) + name;
        check(koblib::PgStore::create(uri, {}));
        auto opened = koblib::PgStore::open(uri, {});
        if (!opened.ok()) {
            std::fprintf(stderr, "%s\n", opened.failure().reason.c_str());
            std::exit(1);
        }
        store = std::move(opened.value());
        check(store->copyIn(koblib::Store::open(largeStore().path, koblib::Opening::MustExist, 1000)
                                .value()
                                ->contents()
                                .value()));
    }
    ~LargePgStore() {
        if (!store) return;
        store.reset();
        admin("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    }
    void admin(const std::string& sql) const {
        auto connection = koblib::PgConnection::open(serverUri, {});
        if (!connection.ok()) {
            std::fprintf(stderr, "%s\n", connection.failure().reason.c_str());
            std::exit(1);
        }
        check(connection.value()->execute(sql.c_str(), "managing the benchmark's database"));
    }

    std::string serverUri, name;
    std::unique_ptr<koblib::PgStore> store;
};

koblib::PgStore* largePgStore() {
    static LargePgStore store;
    return store.store.get();
}

// Times each call on its own, for the median and the 99th percentile.
template <class Call>
void timeEach(benchmark::State& state, Call call) {
    std::vector<double> micros;
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        call(n++);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(micros.begin(), micros.end());
    if (micros.empty()) return;
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void BM_PgVerify(benchmark::State& state) {
    auto* store = largePgStore();
    if (!store) {
        state.SkipWithError("KOBLIB_TEST_PG_URI is not set");
        return;
    }
    const auto asking = static_cast<Asking>(state.range(0));
    store->grantFor("warm", kApplication, "the pool");
    timeEach(state, [&](int n) {
        const int u = n % kUsers;
        const int g = u % kGroups;
        const std::string asked = asking == OwnGrant     ? procedure((u * 13) % kProcedures)
                                  : asking == GroupGrant ? procedure((g * 7 + 3) % kProcedures)
                                                         : "Modulo:SinPermiso";
        auto rights = store->grantFor(asked, kApplication, user(u));
        if (!rights.ok() || rights.value().has_value() == (asking == Refused))
            state.SkipWithError("a wrong answer");
        benchmark::DoNotOptimize(rights);
    });
}
BENCHMARK(BM_PgVerify)->ArgName("asking")->Arg(OwnGrant)->Arg(GroupGrant)->Arg(Refused);

void BM_PgControlSecurity(benchmark::State& state) {
    auto* store = largePgStore();
    if (!store) {
        state.SkipWithError("KOBLIB_TEST_PG_URI is not set");
        return;
    }
    const bool stored = state.range(0) == 1;
    store->groupOf("warm");
    timeEach(state, [&](int n) {
        const int g = n % kGroups;
        const int p = stored ? (g + 4) % kProcedures : (g + 500) % kProcedures;
        auto setting = store->controlSetting(group(g), "?Button4", procedure(p), kApplication);
        if (!setting.ok() || setting.value().has_value() != stored)
            state.SkipWithError("a wrong answer");
        benchmark::DoNotOptimize(setting);
    });
}
BENCHMARK(BM_PgControlSecurity)->ArgName("stored")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
