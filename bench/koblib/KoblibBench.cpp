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
// - the office's load on that server: 8 processes of 8 threads each asking
//   O_VERIFI's query at once for KOBLIB_BENCH_LOAD_SECONDS (30 by default),
//   with errors, wrong answers, calls and the 99th percentile as counters.
// The journal is off, as the calls' own cost is what is measured. Run with
// --benchmark_repetitions=9 --benchmark_report_aggregates_only=true and read
// the medians.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// What one process of the load saw: calls by microseconds taken (the last
// bucket holds every slower call), errors and wrong answers.
struct LoadTally {
    static constexpr int kBuckets = 20000;
    long calls[kBuckets] = {};
    long errors = 0;
    long wrong = 0;
};

// One process of the load: its own store and pool, 8 threads asking.
void loadProcess(const std::string& uri, double seconds, int out) {
    koblib::ServerSettings settings;
    settings.poolSize = 8;
    auto opened = koblib::PgStore::open(uri, settings);
    auto tally = std::make_unique<LoadTally>();
    if (!opened.ok()) {
        tally->errors = 1;
    } else {
        auto& store = *opened.value();
        std::mutex merge;
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                auto mine = std::make_unique<LoadTally>();
                for (int n = t * 1237 + ::getpid(); std::chrono::steady_clock::now() < until; ++n) {
                    const int u = n % kUsers;
                    const bool own = n % 2 == 0;
                    const std::string asked =
                        own ? procedure((u * 13) % kProcedures) : "Modulo:SinPermiso";
                    const auto start = std::chrono::steady_clock::now();
                    const auto rights = store.grantFor(asked, kApplication, user(u));
                    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count();
                    ++mine->calls[std::min<long>(micros, LoadTally::kBuckets - 1)];
                    if (!rights.ok())
                        ++mine->errors;
                    else if (rights.value().has_value() != own)
                        ++mine->wrong;
                }
                std::lock_guard lock(merge);
                for (int b = 0; b < LoadTally::kBuckets; ++b) tally->calls[b] += mine->calls[b];
                tally->errors += mine->errors;
                tally->wrong += mine->wrong;
            });
        for (auto& thread : threads) thread.join();
    }
    const char* bytes = reinterpret_cast<const char*>(tally.get());
    for (std::size_t at = 0; at < sizeof(LoadTally);) {
        const ssize_t wrote = ::write(out, bytes + at, sizeof(LoadTally) - at);
        if (wrote <= 0) break;
        at += static_cast<std::size_t>(wrote);
    }
}

void BM_PgLoad64(benchmark::State& state) {
    auto* store = largePgStore();
    if (!store) {
        state.SkipWithError("KOBLIB_TEST_PG_URI is not set");
        return;
    }
    const char* secondsText = std::getenv("KOBLIB_BENCH_LOAD_SECONDS");
    const double seconds = secondsText ? std::atof(secondsText) : 30.0;
    const std::string serverUri = std::getenv("KOBLIB_TEST_PG_URI");
    const std::string uri = serverUri.substr(0, serverUri.rfind('/') + 1) + "koblib_bench_" +
                            std::to_string(::getpid());
    for (auto _ : state) {
        std::vector<std::pair<pid_t, int>> children;
        for (int p = 0; p < 8; ++p) {
            int fds[2];
            if (::pipe(fds) != 0) {
                state.SkipWithError("no pipe");
                return;
            }
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(fds[0]);
                loadProcess(uri, seconds, fds[1]);
                ::_exit(0);
            }
            ::close(fds[1]);
            children.emplace_back(child, fds[0]);
        }
        auto all = std::make_unique<LoadTally>();
        for (const auto& [child, in] : children) {
            auto one = std::make_unique<LoadTally>();
            char* bytes = reinterpret_cast<char*>(one.get());
            std::size_t at = 0;
            while (at < sizeof(LoadTally)) {
                const ssize_t got = ::read(in, bytes + at, sizeof(LoadTally) - at);
                if (got <= 0) break;
                at += static_cast<std::size_t>(got);
            }
            ::close(in);
            ::waitpid(child, nullptr, 0);
            if (at < sizeof(LoadTally)) ++all->errors;  // the process died
            for (int b = 0; b < LoadTally::kBuckets; ++b) all->calls[b] += one->calls[b];
            all->errors += one->errors;
            all->wrong += one->wrong;
        }
        long total = 0;
        for (long c : all->calls) total += c;
        long seen = 0;
        int p50 = 0, p99 = 0;
        for (int b = 0; b < LoadTally::kBuckets; ++b) {
            seen += all->calls[b];
            if (!p50 && seen * 2 >= total) p50 = b;
            if (!p99 && seen * 100 >= total * 99) p99 = b;
        }
        state.counters["calls"] = static_cast<double>(total);
        state.counters["errors"] = static_cast<double>(all->errors);
        state.counters["wrong"] = static_cast<double>(all->wrong);
        state.counters["p50_us"] = p50;
        state.counters["p99_us"] = p99;
        state.counters["cores"] = std::thread::hardware_concurrency();
    }
}
BENCHMARK(BM_PgLoad64)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
