// How the help generator (ZUR_GENAYUDA, through ZUR's exported call) grows
// with the rows of the menu's entry queue: synthetic queues of 100 to
// 100,000 rows, folders of nine leaves as in bench_menu, each call reading
// every row, writing the document into a temporary folder and showing the
// window that says where it went (closed at once by the headless backend).
// Google Benchmark fits the growth to N, with the fit's error (RMS); the
// fixed part of a call (the file and the window) shows at the small sizes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "MenuEntry.h"
#include "runtime/Backend.h"
#include "runtime/HeadlessBackend.h"
#include "zur.h"

namespace {

// The help folder, made for the run and removed at its end.
struct HelpFolder {
    HelpFolder() {
        path =
            std::filesystem::temp_directory_path() / ("bench_help." + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        setenv("ZUR_HELP_DIR", path.c_str(), 1);
    }
    ~HelpFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

std::unique_ptr<MenuQueue> syntheticMenu(int rows) {
    auto queue = std::make_unique<MenuQueue>();
    for (int n = 1; n <= rows; ++n) {
        MenuEntry& e = queue->buffer();
        e = MenuEntry{};
        e.TEXTO.set(n == 1 ? "Politicas" : "Fila del menu");
        e.LEVEL = n == 1 ? 1 : (n % 10 == 2 ? 2 : 3);
        e.ORDEN.set(std::to_string(n % 1000));
        e.PROCEDIMIENTO.set("TPOL:PROCEDIMIENTO" + std::to_string(n));
        e.PROCESO.set("Mpol");
        e.MODULO.set("Politicas");
        queue->append();
    }
    return queue;
}

void BM_GenerateHelp(benchmark::State& state) {
    static HelpFolder folder;
    rt::HeadlessBackend backend;
    rt::setBackend(&backend);
    auto queue = syntheticMenu(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ZUR_GENAYUDA("Politicas", "Tezra:TreeApp", queue.get());
        state.PauseTiming();
        backend.reset();  // what it recorded of the window
        state.ResumeTiming();
    }
    if (std::filesystem::is_empty(folder.path)) state.SkipWithError("no help document was written");
    rt::setBackend(nullptr);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GenerateHelp)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
