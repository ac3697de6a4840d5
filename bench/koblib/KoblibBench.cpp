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
// - kept answers at a desk (Security with KOBLIB's cache on, and off beside
//   it): O_VERIFI and LEERSCC, a menu's twelve questions on loopback and
//   50 ms away through a delaying proxy (the first time as a counter), and
//   the time from a commit to another desk's first answer that shows it.
// - a user's favourites and recent starts, both read as a palette's opening
//   reads them, and a start recorded, on the file and at a desk.
// - once per pair of servers (start-server.sh's primary and standby): from
//   the primary's death to the first O_VERIFI with rights on the standby.
// Each server figure twice in one run: desk:0 as the role that owns the
// store (its queries on the tables), desk:1 as desks' roles, each mapped to
// one suite user, through the desks' functions.
// The journal is off, as the calls' own cost is what is measured. Run with
// --benchmark_repetitions=9 --benchmark_report_aggregates_only=true and read
// the medians.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DelayProxy.h"
#include "LargePgStore.h"
#include "LargeStore.h"
#include "PgStore.h"
#include "Security.h"
#include "SqliteStore.h"

namespace {

using namespace benchstore;

// The store, made once for the whole run and removed at exit, and the
// answers behind the exported calls on it.
struct FileStore {
    FileStore() : store("bench_koblib") {
        koblib::Settings settings;
        settings.storePath = store.path();
        settings.busyTimeoutMs = 1000;
        security = std::make_unique<koblib::Security>(settings);
    }

    LargeStore store;
    std::unique_ptr<koblib::Security> security;
};

FileStore& largeStore() {
    static FileStore store;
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
    auto opened = koblib::SqliteStore::open(largeStore().store.path(), 1000);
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

// The large store copied into a database of its own on the server, and a
// store on it with a pool of its own; uri() empty when no server is named.
struct ServerStore {
    ServerStore() : copy(largeStore().store.path()) {
        if (copy.uri().empty()) return;
        auto opened = koblib::PgStore::open(copy.uri(), {});
        if (!opened.ok()) fail(opened.failure().reason);
        store = std::move(opened.value());
    }
    LargePgStore copy;  // declared first, so dropped after the store is closed
    std::unique_ptr<koblib::PgStore> store;
};

ServerStore& largePg() {
    static ServerStore store;
    return store;
}

koblib::PgStore* largePgStore() {
    return largePg().store.get();
}

// Eight desks, each a role mapped to one user with a store and pool of its own.
struct Desks {
    static constexpr int kCount = 8;
    Desks() {
        for (int d = 0; d < kCount; ++d) {
            users.push_back(d * 1249 + 7);
            uris.push_back(largePg().copy.deskUri(user(users.back())));
            auto opened = koblib::PgStore::open(uris.back(), {});
            if (!opened.ok()) fail(opened.failure().reason);
            stores.push_back(std::move(opened.value()));
        }
    }
    std::vector<int> users;
    std::vector<std::string> uris;
    std::vector<std::unique_ptr<koblib::PgStore>> stores;
};

Desks& desks() {
    static Desks made;
    return made;
}

// Who asks the n-th question: the owner's store for any user, or the first
// desk, on its one connection as at a desk, for its own user.
std::pair<koblib::PgStore*, int> asker(bool desk, int n) {
    if (!desk) return {largePgStore(), n % kUsers};
    return {desks().stores.front().get(), desks().users.front()};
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
    const bool desk = state.range(1) == 1;
    const auto [warming, warmUser] = asker(desk, 0);
    warming->grantFor("warm", kApplication, user(warmUser));
    timeEach(state, [&](int n) {
        const auto [askingStore, u] = asker(desk, n);
        const int g = u % kGroups;
        const std::string asked = asking == OwnGrant     ? procedure((u * 13) % kProcedures)
                                  : asking == GroupGrant ? procedure((g * 7 + 3) % kProcedures)
                                                         : "Modulo:SinPermiso";
        auto rights = askingStore->grantFor(asked, kApplication, user(u));
        if (!rights.ok() || rights.value().has_value() == (asking == Refused))
            state.SkipWithError("a wrong answer");
        benchmark::DoNotOptimize(rights);
    });
}
BENCHMARK(BM_PgVerify)
    ->ArgNames({"asking", "desk"})
    ->ArgsProduct({{OwnGrant, GroupGrant, Refused}, {0, 1}});

void BM_PgControlSecurity(benchmark::State& state) {
    auto* store = largePgStore();
    if (!store) {
        state.SkipWithError("KOBLIB_TEST_PG_URI is not set");
        return;
    }
    const bool stored = state.range(0) == 1;
    const bool desk = state.range(1) == 1;
    const auto [warming, warmUser] = asker(desk, 0);
    warming->groupOf(user(warmUser));
    timeEach(state, [&](int n) {
        // A desk asks for its own user's group; the owner for any.
        const auto [askingStore, u] = asker(desk, n);
        const int g = desk ? u % kGroups : n % kGroups;
        const int p = stored ? (g + 4) % kProcedures : (g + 500) % kProcedures;
        auto setting =
            askingStore->controlSetting(group(g), "?Button4", procedure(p), kApplication);
        if (!setting.ok() || setting.value().has_value() != stored)
            state.SkipWithError("a wrong answer");
        benchmark::DoNotOptimize(setting);
    });
}
BENCHMARK(BM_PgControlSecurity)->ArgNames({"stored", "desk"})->ArgsProduct({{1, 0}, {0, 1}});

// What one process of the load saw: calls by microseconds taken (the last
// bucket holds every slower call), errors and wrong answers.
struct LoadTally {
    static constexpr int kBuckets = 20000;
    long calls[kBuckets] = {};
    long errors = 0;
    long wrong = 0;
};

// One process of the load: its own store and pool, 8 threads asking, for
// any user or, at a desk (deskUser not negative), for the desk's own.
void loadProcess(const std::string& uri, int deskUser, double seconds, int out) {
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
                    const int u = deskUser < 0 ? n % kUsers : deskUser;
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
    const bool desk = state.range(0) == 1;
    if (desk) desks();  // made before the processes start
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
                if (desk)
                    loadProcess(desks().uris[static_cast<std::size_t>(p)],
                                desks().users[static_cast<std::size_t>(p)], seconds, fds[1]);
                else
                    loadProcess(largePg().copy.uri(), -1, seconds, fds[1]);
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
BENCHMARK(BM_PgLoad64)->ArgName("desk")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// A desk's answers behind the exported calls, kept or asked every time,
// on loopback or through a proxy that adds a round trip; null without a server.
struct FarDesk {
    FarDesk(bool keep, int roundTripMs) {
        if (largePg().copy.uri().empty()) return;
        std::string uri = largePg().copy.deskUri(user(kDeskUser));
        if (roundTripMs > 0) {
            const auto colon = uri.rfind(':');
            const auto slash = uri.find('/', colon);
            proxy = std::make_unique<koblib::testing::DelayProxy>(
                std::stoi(uri.substr(colon + 1, slash - colon - 1)),
                std::chrono::milliseconds(roundTripMs));
            uri = uri.substr(0, colon + 1) + std::to_string(proxy->port()) + uri.substr(slash);
        }
        koblib::Settings settings;
        settings.storePath = uri;
        settings.keepAnswers = keep ? 1 : 0;
        security = std::make_unique<koblib::Security>(settings);
        // Answers are kept once the watch has confirmed the counter.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (keep && !security->confirmedChangeCount() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    static constexpr int kDeskUser = 4711;
    std::unique_ptr<koblib::testing::DelayProxy> proxy;
    std::unique_ptr<koblib::Security> security;
};

// The twelve questions a menu's opening asks for its user.
void openMenu(koblib::Security& desk) {
    const int u = FarDesk::kDeskUser;
    const std::string own = procedure((u * 13) % kProcedures);
    benchmark::DoNotOptimize(desk.verify(own, kApplication, user(u)));
    for (int n = 0; n < 2; ++n)
        benchmark::DoNotOptimize(desk.procedureSecurity(procedure(n), kApplication));
    for (int n = 0; n < 5; ++n)
        benchmark::DoNotOptimize(desk.controlSecurity(
            group(u % kGroups), "?Button" + std::to_string(n), own, kApplication, -1));
    for (int n = 0; n < 4; ++n)
        benchmark::DoNotOptimize(desk.verify(procedure(n + 10), kApplication, user(u)));
}

// O_VERIFI and LEERSCC at a desk, kept or asked, on loopback.
void BM_PgDeskCall(benchmark::State& state) {
    const bool keep = state.range(0) == 1;
    const bool control = state.range(1) == 1;
    FarDesk desk(keep, 0);
    if (!desk.security) {
        state.SkipWithError("KOBLIB_TEST_PG_URI is not set");
        return;
    }
    const int u = FarDesk::kDeskUser;
    const std::string own = procedure((u * 13) % kProcedures);
    const auto call = [&](int) {
        if (control)
            benchmark::DoNotOptimize(desk.security->controlSecurity(
                group(u % kGroups), "?Button4", procedure((u % kGroups + 4) % kProcedures),
                kApplication, -1));
        else if (desk.security->verify(own, kApplication, user(u)) != 1)
            state.SkipWithError("a wrong answer");
    };
    call(0);
    timeEach(state, call);
}
BENCHMARK(BM_PgDeskCall)->ArgNames({"kept", "leerscc"})->ArgsProduct({{1, 0}, {0, 1}});

// A user's favourites and recent starts, ten of each: both lists, as a
// palette's opening reads them, or one start recorded; on the file store, or
// at a desk of the server through its functions.
void BM_UserLists(benchmark::State& state) {
    const bool server = state.range(0) == 1;
    const bool recording = state.range(1) == 1;
    std::unique_ptr<FarDesk> desk;
    koblib::Security* security = largeStore().security.get();
    if (server) {
        desk = std::make_unique<FarDesk>(true, 0);
        if (!desk->security) {
            state.SkipWithError("KOBLIB_TEST_PG_URI is not set");
            return;
        }
        security = desk->security.get();
    }
    const std::string who = user(FarDesk::kDeskUser);
    for (int n = 0; n < 10; ++n)
        if (!security->setFavourite(kApplication, who, procedure(n), true) ||
            !security->recordStart(kApplication, who, procedure(n))) {
            state.SkipWithError("the store kept no list");
            return;
        }
    timeEach(state, [&](int n) {
        if (recording) {
            if (!security->recordStart(kApplication, who, procedure(n % 20)))
                state.SkipWithError("a start not kept");
            return;
        }
        const auto favourites = security->favourites(kApplication, who);
        const auto recent = security->recentStarts(kApplication, who);
        if (!favourites || favourites->size() != 10 || !recent || recent->size() != 10)
            state.SkipWithError("a wrong answer");
    });
}
BENCHMARK(BM_UserLists)->ArgNames({"server", "recording"})->ArgsProduct({{0, 1}, {0, 1}});

// A menu's opening at a desk `rtt_ms` from its server: the first opening
// as a counter, the later ones timed.
void BM_PgMenuOpenAtDistance(benchmark::State& state) {
    const bool keep = state.range(0) == 1;
    FarDesk desk(keep, static_cast<int>(state.range(1)));
    if (!desk.security) {
        state.SkipWithError("KOBLIB_TEST_PG_URI is not set");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    openMenu(*desk.security);
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    timeEach(state, [&](int) { openMenu(*desk.security); });
}
BENCHMARK(BM_PgMenuOpenAtDistance)
    ->ArgNames({"kept", "rtt_ms"})
    ->ArgsProduct({{1, 0}, {0, 50}})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// From the commit of a change to the first answer of a desk that shows it,
// the grant given and taken in turn; the heartbeat bounds it when a
// notification is lost.
void BM_PgChangeSeen(benchmark::State& state) {
    FarDesk desk(true, 0);
    if (!desk.security) {
        state.SkipWithError("KOBLIB_TEST_PG_URI is not set");
        return;
    }
    const int u = FarDesk::kDeskUser;
    const std::string asked = "Modulo:Visto";
    const koblib::GrantScope scope{koblib::Grantee::user(user(u)), std::string(kApplication),
                                   asked};
    bool granted = desk.security->verify(asked, kApplication, user(u)) == 1;
    std::vector<double> millis;
    for (auto _ : state) {
        const auto changed = granted ? largePgStore()->revoke(scope)
                                     : largePgStore()->grant(scope, {true, false, false, false});
        const auto committed = std::chrono::steady_clock::now();
        if (!changed.ok()) {
            state.SkipWithError(changed.failure().reason.c_str());
            return;
        }
        granted = !granted;
        while ((desk.security->verify(asked, kApplication, user(u)) == 1) != granted) {
        }
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - committed)
                .count());
    }
    std::sort(millis.begin(), millis.end());
    state.counters["p50_ms"] = millis[millis.size() / 2];
    state.counters["p99_ms"] = millis[millis.size() * 99 / 100];
    state.counters["heartbeat_ms"] = koblib::kDefaultHeartbeatMs;
}
BENCHMARK(BM_PgChangeSeen)->Iterations(200)->Unit(benchmark::kMillisecond);

// pg_ctl of the cluster the variable names, with the action.
bool controlCluster(const char* variable, const std::string& action) {
    const char* ctl = std::getenv(variable);
    return ctl && std::system((std::string(ctl) + " " + action + " >/dev/null 2>&1").c_str()) == 0;
}

// From the primary's death (stopped at once) to the first menu that opens
// with rights on the promoted standby, the promotion included, as
// start-server.sh's pair is set up: a synchronous standby, the default
// timeouts and heartbeat. Once per pair.
void BM_PgFailover(benchmark::State& state) {
    const char* pair = std::getenv("KOBLIB_TEST_PG_PAIR_URI");
    if (!pair || !std::getenv("KOBLIB_TEST_PG_PRIMARY_CTL")) {
        state.SkipWithError("KOBLIB_TEST_PG_PAIR_URI is not set");
        return;
    }
    std::string uri = pair;
    const auto slash = uri.find('/', uri.find("://") + 3);
    const std::string query = uri.substr(uri.find('?'));
    auto server = koblib::PgSession::open(uri, {});
    if (!server.ok() ||
        !server.value()->execute("CREATE DATABASE koblib_failover", "making a database").ok()) {
        state.SkipWithError("no database for the failover");
        return;
    }
    uri = uri.substr(0, slash) + "/koblib_failover" + query;
    auto made = koblib::PgStore::create(uri, {});
    auto filler = koblib::PgSession::open(uri, {});
    if (!made.ok() || !filler.ok() ||
        !filler.value()
             ->execute("INSERT INTO users VALUES ('ana', NULL);"
                       "INSERT INTO grants VALUES ('user', 'ana', NULL, NULL, NULL, 1, 0, 0, 0)",
                       "filling")
             .ok()) {
        state.SkipWithError("no store for the failover");
        return;
    }
    filler.value().reset();
    koblib::Settings settings;
    settings.storePath = uri;
    koblib::Security desk(settings);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!desk.confirmedChangeCount() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (desk.verify("Tezra:TreeApp", kApplication, "ana") != 1) {
        state.SkipWithError("no rights before the failover");
        return;
    }
    for (auto _ : state) {
        const auto died = std::chrono::steady_clock::now();
        if (!controlCluster("KOBLIB_TEST_PG_PRIMARY_CTL", "stop -m immediate") ||
            !controlCluster("KOBLIB_TEST_PG_STANDBY_CTL", "promote")) {
            state.SkipWithError("the pair could not fail over");
            return;
        }
        const auto promoted = std::chrono::steady_clock::now();
        while (desk.verify("Tezra:TreeApp", kApplication, "ana") != 1 &&
               std::chrono::steady_clock::now() - died < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto back = std::chrono::steady_clock::now();
        state.counters["seconds"] = std::chrono::duration<double>(back - died).count();
        state.counters["promotion_s"] = std::chrono::duration<double>(promoted - died).count();
    }
}
BENCHMARK(BM_PgFailover)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
