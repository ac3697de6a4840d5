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
// The journal is off, as the calls' own cost is what is measured. Run with
// --benchmark_repetitions=9 --benchmark_report_aggregates_only=true and read
// the medians.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
        security = std::make_unique<koblib::Security>(
            koblib::Settings{path, koblib::StoreOrigin::Named, 1000, {}});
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

}  // namespace

BENCHMARK_MAIN();
