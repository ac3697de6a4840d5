// Timings of the tree menu's own work, on the headless backend over the
// recording fakes of the neighbours:
// - Init of the tree window (build, collapse, control security, selection of
//   a remembered row);
// - CollapseAll, ExpandAll and ExpandAllAndSelect on synthetic queues of 100
//   to 100,000 rows, without the redisplay that ends them, against a plain
//   copy of every row's bytes once;
// - SearchTree over the same queues, examining every row, against the copy;
// - handling one accepted and one new-selection event.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "MenuTree.h"
#include "ProcedureData.h"
#include "Search.h"
#include "TreeMenuWindow.h"
#include "TreeWindow.h"
#include "TreeWindowLayout.h"
#include "kvor.h"
#include "module/ModuleState.h"
#include "runtime/HeadlessBackend.h"
#include "testing/Fakes.h"
#include "tezra_protocol.h"

namespace {

struct Menu {
    std::unique_ptr<ProcedureData> data = std::make_unique<ProcedureData>();
    std::unique_ptr<rt::Window> window = CreateTreeWindow(*data);
};

struct Environment {
    Environment() {
        module::load();
        fakes::reset();
        rt::setBackend(&backend);
        KVOR_SetText(KOB_APLICACION, "APP", 3);
        KVOR_SetText(KOB_USUARIO, "usuario", 7);
    }
    rt::HeadlessBackend backend;
};

Environment& environment() {
    static Environment e;
    return e;
}

void BM_TreeWindowInit(benchmark::State& state) {
    environment();
    fakes::koblibAnswers().procedureSecurity.assign(1, '1');  // every guard and filter asks
    KVOR_SetText(KOB_PROCESO, "Tpol:Config", 11);
    for (auto _ : state) {
        state.PauseTiming();
        fakes::calls().clear();
        Menu menu;
        auto manager = std::make_unique<TreeMenuWindow>(*menu.data);
        KVOR_SetText(KOB_PROCESO, "Tpol:Config", 11);
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager->Init());
        state.PauseTiming();
        manager->Kill();
        manager.reset();
        while (rt::takeNotification()) {
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeWindowInit);

// A synthetic tree: folders of nine leaves under one top row.
std::unique_ptr<ProcedureData> syntheticTree(int rows) {
    auto data = std::make_unique<ProcedureData>();
    for (int n = 1; n <= rows; ++n) {
        MenuEntry& e = data->QPRC.buffer();
        e.TEXTO.set(n == rows ? "Ultima fila" : "Fila del menu");
        e.LEVEL = n == 1 ? 1 : (n % 10 == 2 ? 2 : 3);
        data->QPRC.append();
    }
    return data;
}

// The yardstick: every row's bytes copied once, one row at a time into a
// record, as loading each row would.
void BM_PlainCopyOfEveryRow(benchmark::State& state) {
    auto data = syntheticTree(static_cast<int>(state.range(0)));
    const int rows = data->QPRC.count();
    MenuEntry record;
    for (auto _ : state) {
        for (int n = 1; n <= rows; ++n) {
            std::memcpy(static_cast<void*>(&record), data->QPRC.rowBytes(n), sizeof record);
            benchmark::DoNotOptimize(record);
        }
    }
    state.SetComplexityN(state.range(0));
}

void BM_CollapseAll(benchmark::State& state) {
    auto data = syntheticTree(static_cast<int>(state.range(0)));
    for (auto _ : state) CollapseAll(*data);
    state.SetComplexityN(state.range(0));
}

void BM_ExpandAll(benchmark::State& state) {
    auto data = syntheticTree(static_cast<int>(state.range(0)));
    for (auto _ : state) ExpandAll(*data);
    state.SetComplexityN(state.range(0));
}

void BM_ExpandAllAndSelect(benchmark::State& state) {
    auto data = syntheticTree(static_cast<int>(state.range(0)));
    for (auto _ : state) ExpandAllAndSelect(*data, data->QPRC.count());
    state.SetComplexityN(state.range(0));
}

// The search text matches the last row only, so every row is examined.
void BM_SearchTree(benchmark::State& state) {
    environment();
    auto data = syntheticTree(static_cast<int>(state.range(0)));
    rt::Window window(TreeWindowLayout());
    window.open();
    data->window = &window;
    data->loc_find.set("ultima");
    for (auto _ : state) {
        SearchTree(*data);
        state.PauseTiming();
        window.waitEvent();  // the posted new selection
        window.select(LIST1, 0);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

#define TREE_SIZES ->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oN)
BENCHMARK(BM_PlainCopyOfEveryRow) TREE_SIZES;
BENCHMARK(BM_CollapseAll) TREE_SIZES;
BENCHMARK(BM_ExpandAll) TREE_SIZES;
BENCHMARK(BM_ExpandAllAndSelect) TREE_SIZES;
BENCHMARK(BM_SearchTree) TREE_SIZES;

// One event as the loop hands it over: waiting for it and dispatching it.
void handleEvents(benchmark::State& state, const rt::Event& event) {
    environment();
    fakes::koblibAnswers() = {};
    Menu menu;
    TreeMenuWindow manager(*menu.data);
    manager.Init();
    ExpandAll(*menu.data);
    for (auto _ : state) {
        menu.window->post(event);
        manager.HandleEvent(menu.window->waitEvent());
    }
    manager.Kill();
    while (rt::takeNotification()) {
    }
}

void BM_NewSelectionEvent(benchmark::State& state) {
    rt::Event e = rt::Event::newSelection(LIST1);
    e.row = 4;
    handleEvents(state, e);
}
BENCHMARK(BM_NewSelectionEvent);

// A folder row: everything of the accepted handling but a started procedure.
void BM_AcceptedEventOnAFolder(benchmark::State& state) {
    rt::Event e = rt::Event::accepted(LIST1);
    e.row = 2;
    handleEvents(state, e);
}
BENCHMARK(BM_AcceptedEventOnAFolder);

}  // namespace

BENCHMARK_MAIN();
