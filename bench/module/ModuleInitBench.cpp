// TEZRA_INIT as a host makes it: the 350 file bindings and the five calls of
// its chain, on the real KVOR and sibling modules. Between iterations, and
// outside the timing, the chain is shut down and the module unloaded and
// loaded again, so that every timed call is a first call.
//
// KVOR makes a thread's file managers the first time the thread asks, so the
// first benchmark times the host's thread with its managers made, and the
// second a thread that has never touched KVOR.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "module/ModuleState.h"
#include "tezra.h"

namespace {

void TezraInit(benchmark::State& state) {
    ErrorClass hostErrors;
    INIClass hostIni;
    module::load();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TEZRA_INIT(&hostErrors, &hostIni);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        TEZRA_KILL();
        module::unload();
        module::load();
    }
    module::unload();
}
BENCHMARK(TezraInit)->UseManualTime()->Unit(benchmark::kMicrosecond);

void TezraInitOnAFreshThread(benchmark::State& state) {
    ErrorClass hostErrors;
    INIClass hostIni;
    module::load();
    for (auto _ : state) {
        double seconds = 0;
        std::thread([&] {
            const auto start = std::chrono::steady_clock::now();
            TEZRA_INIT(&hostErrors, &hostIni);
            const auto end = std::chrono::steady_clock::now();
            seconds = std::chrono::duration<double>(end - start).count();
            TEZRA_KILL();
        }).join();
        state.SetIterationTime(seconds);

        module::unload();
        module::load();
    }
    module::unload();
}
BENCHMARK(TezraInitOnAFreshThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
