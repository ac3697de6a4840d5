#pragma once

// The whole-program speed benchmarks of the tree window, the same for both
// sides: opening (the first open in the process and later ones), a click
// on a tree row answered on screen, CPU used while idle with the focus on
// the tree list and in the search entry, and the resident memory with the
// window open. Times are from the side's start of the action to the end of
// the first frame that shows its result (see BenchApplication).
//
// They are registered in the order they are meant to run: the first open
// must be the first open of the process, and memory is read right after
// it. A process measures one side only. GUI thread only.

#include <QPointer>
#include <QWidget>
#include <chrono>

class BenchApplication;
class QTreeView;
class Side;

namespace benchmark {
class State;
}

class SpeedBenchmarks {
  public:
    struct Counts {
        int laterOpens = 20;
        int clicks = 50;
        std::chrono::milliseconds idle{10000};
    };

    // Takes the flags --later_opens=N, --clicks=N and --idle_ms=N out of
    // the command line; the rest is left for Google Benchmark.
    static Counts countsFrom(int& argc, char** argv);

    SpeedBenchmarks(BenchApplication& app, Side& side, Counts counts);
    // Registers the benchmarks and runs those the command line asks for.
    int run(int& argc, char** argv);

  private:
    void registerAll();
    void firstOpen(benchmark::State& state);
    void memory(benchmark::State& state);
    void idleTree(benchmark::State& state);
    void idleEntry(benchmark::State& state);
    void laterOpen(benchmark::State& state);
    void click(benchmark::State& state);

    // Opens the window and waits for its first frame; the time from the
    // start to that frame, or a negative time when it did not show.
    std::chrono::duration<double> openAndWait();
    // Each iteration opens the window and takes the time it took to show.
    void timeOpens(benchmark::State& state);
    bool ensureOpen(benchmark::State& state);
    bool ensureClosed(benchmark::State& state);
    bool expandTree(benchmark::State& state);
    void measureIdle(benchmark::State& state, QWidget& focus);
    QTreeView* tree() const;

    BenchApplication& app_;
    Side& side_;
    Counts counts_;
    QPointer<QWidget> window_;  // the open tree window's top widget
    int opens_ = 0;
};
