/*
 * Measures how long the tree window takes to open and to answer a click, and what it costs in
 * memory and while idle, with the same code for either Side. countsFrom() must take its flags out
 * of argv before run() hands the rest to Google Benchmark. The benchmarks share one window and a
 * count of opens: each makes sure the window is in the state it needs and leaves it open for the
 * next. Times run from just before the call into the Side to the end of the frame that shows the
 * result.
 */
#include "SpeedBenchmarks.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "BenchApplication.h"
#include "ProcessUse.h"
#include "Side.h"

namespace {

using namespace std::chrono_literals;
using Clock = BenchApplication::Clock;

// Long enough for any open or click on a loaded machine; a wait that runs
// out fails the benchmark instead of hanging it.
constexpr auto kTimeout = 10s;
// Lets a window finish whatever it does after its first frame (a timer set
// on showing, a late snapshot) before it is measured idle.
constexpr auto kSettle = 1s;
// Clicks alternate between these two rows of the opened-up tree.
constexpr int kClickRows[] = {2, 3};

// The index of row n of a tree, counting in queue order (depth first).
QModelIndex nthRow(const QAbstractItemModel& model, int n) {
    // An explicit stack gives the depth-first order. With A holding B and C, followed by D, the
    // pops are the root, A, B, C, D, so n = 3 answers C. Rows under collapsed parents count too.
    std::vector<QModelIndex> pending{QModelIndex()};
    int seen = 0;
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        if (parent.isValid() && ++seen == n) return parent;
        // Pushed last to first, so that the first child is on top and is visited next.
        for (int r = model.rowCount(parent) - 1; r >= 0; --r)
            pending.push_back(model.index(r, 0, parent));
    }
    return {};
}

bool allExpanded(const QTreeView& tree) {
    const QAbstractItemModel& model = *tree.model();
    for (int n = 1;; ++n) {
        const QModelIndex i = nthRow(model, n);
        // Past the last row. An empty tree ends here with n at 1 and counts as not expanded, so a
        // wait for the rows goes on.
        if (!i.isValid()) return n > 1;
        if (model.rowCount(i) > 0 && !tree.isExpanded(i)) return false;
    }
}

bool contains(const BenchApplication::Painted& painted, const QWidget* w) {
    return std::find(painted.begin(), painted.end(), w) != painted.end();
}

}  // namespace

// Takes out the flags it knows and closes the gaps in argv, since run() gives up on arguments that
// Google Benchmark does not recognize.
SpeedBenchmarks::Counts SpeedBenchmarks::countsFrom(int& argc, char** argv) {
    Counts counts;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&](std::string_view flag, int& into) {
            if (!arg.starts_with(flag)) return false;
            // For "--clicks=5" the flag is 9 characters long, so atoi reads "5". Text that is not
            // a number gives 0, which the limits below raise to 1.
            into = std::atoi(argv[i] + flag.size());
            return true;
        };
        int idle = -1;
        if (value("--later_opens=", counts.laterOpens) || value("--clicks=", counts.clicks))
            continue;
        if (value("--idle_ms=", idle)) {
            counts.idle = std::chrono::milliseconds(idle);
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    counts.laterOpens = std::max(counts.laterOpens, 1);
    counts.clicks = std::max(counts.clicks, 1);
    counts.idle = std::max(counts.idle, std::chrono::milliseconds(1));
    return counts;
}

SpeedBenchmarks::SpeedBenchmarks(BenchApplication& app, Side& side, Counts counts)
    : app_(app), side_(side), counts_(counts) {}

int SpeedBenchmarks::run(int& argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void SpeedBenchmarks::registerAll() {
    // One iteration per run makes each repetition a single sample, so the number of samples comes
    // from Repetitions alone.
    const auto add = [this](const char* name, void (SpeedBenchmarks::*measure)(benchmark::State&)) {
        return benchmark::RegisterBenchmark(
                   name, [this, measure](benchmark::State& state) { (this->*measure)(state); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    // Registered first because benchmarks run in this order by default, and it fails once any
    // window has been opened.
    add("FirstOpen", &SpeedBenchmarks::firstOpen)->Repetitions(1)->UseManualTime();
    add("Memory", &SpeedBenchmarks::memory)->Repetitions(1);
    add("IdleTree", &SpeedBenchmarks::idleTree)->Repetitions(1);
    add("IdleEntry", &SpeedBenchmarks::idleEntry)->Repetitions(1);
    add("LaterOpen", &SpeedBenchmarks::laterOpen)->Repetitions(counts_.laterOpens)->UseManualTime();
    add("Click", &SpeedBenchmarks::click)->Repetitions(counts_.clicks)->UseManualTime();
}

QTreeView* SpeedBenchmarks::tree() const {
    return window_ ? window_->findChild<QTreeView*>(QStringLiteral("?LIST1")) : nullptr;
}

// Opens a window and answers the time to its first frame, or -1 second on timeout, a value no real
// measurement can have. A timeout still counts as an open and leaves no window recorded.
std::chrono::duration<double> SpeedBenchmarks::openAndWait() {
    QMainWindow* frame = &side_.frame();
    QWidget* window = nullptr;
    // The first frame of the window: its tree list's rows are painted.
    const std::function<bool(const BenchApplication::Painted&)> shows =
        [&](const BenchApplication::Painted& painted) {
            for (QWidget* w : painted) {
                auto* view = qobject_cast<QTreeView*>(w->parentWidget());
                // Paint events for the rows go to the viewport, so the painted widget's parent is
                // the tree. Requiring the viewport itself rules out the tree's other children,
                // such as its header, and the last test rules out a tree in the host's frame.
                if (view && view->viewport() == w &&
                    view->objectName() == QLatin1String("?LIST1") && w->window() != frame) {
                    window = w->window();
                    return true;
                }
            }
            return false;
        };
    const Clock::time_point start = Clock::now();
    side_.open();
    const auto shown = app_.waitForFrame(shows, kTimeout);
    ++opens_;
    window_ = window;
    if (!shown) return std::chrono::duration<double>(-1);
    return *shown - start;
}

bool SpeedBenchmarks::ensureOpen(benchmark::State& state) {
    if (window_) return true;
    if (openAndWait().count() < 0) {
        state.SkipWithError("the tree window did not show");
        return false;
    }
    return true;
}

bool SpeedBenchmarks::ensureClosed(benchmark::State& state) {
    if (!window_) return true;
    // On failure the window stays recorded, so a later benchmark tries to close it again instead
    // of opening a second one.
    if (!side_.close(window_, kTimeout)) {
        state.SkipWithError("the tree window did not close");
        return false;
    }
    window_ = nullptr;
    return true;
}

void SpeedBenchmarks::firstOpen(benchmark::State& state) {
    if (opens_ > 0) {
        state.SkipWithError("not the first open in this process");
        return;
    }
    timeOpens(state);
}

void SpeedBenchmarks::memory(benchmark::State& state) {
    if (!ensureOpen(state)) return;
    for (auto _ : state) {
        app_.runFor(kSettle);
        // Kilobytes to megabytes: 51200 becomes 50. An unreadable size of -1 shows up as a tiny
        // negative number.
        state.counters["rss_mb"] = static_cast<double>(ProcessUse::residentKilobytes()) / 1024.0;
    }
}

// Needs `focus` to hold the focus both before and after the span, since otherwise the figures
// would belong to some other state of the window.
void SpeedBenchmarks::measureIdle(benchmark::State& state, QWidget& focus) {
    if (!focus.hasFocus()) {
        state.SkipWithError("the control did not get the focus");
        return;
    }
    for (auto _ : state) {
        app_.runFor(kSettle);
        const Clock::time_point start = Clock::now();
        const ProcessUse before = ProcessUse::now();
        app_.runFor(counts_.idle);
        const ProcessUse after = ProcessUse::now();
        // The counters are totals for the whole span, not rates: 20 wakeups with idle_s at 10
        // means 2 per second. They cover all threads, including the benchmark's own waiting.
        state.counters["cpu_ms"] =
            std::chrono::duration<double, std::milli>(after.cpu - before.cpu).count();
        state.counters["wakeups"] = static_cast<double>(after.wakeups - before.wakeups);
        state.counters["idle_s"] = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (!focus.hasFocus()) state.SkipWithError("the control lost the focus while idle");
}

void SpeedBenchmarks::idleTree(benchmark::State& state) {
    if (!ensureOpen(state)) return;
    // The window gives the tree list the focus when it opens.
    QTreeView* list = tree();
    // The result can be ignored because measureIdle() checks the focus itself and reports the
    // error.
    app_.waitUntil([&] { return list->hasFocus(); }, kTimeout);
    measureIdle(state, *list);
}

void SpeedBenchmarks::idleEntry(benchmark::State& state) {
    if (!ensureOpen(state)) return;
    auto* entry = window_->findChild<QLineEdit*>(QStringLiteral("?LOC:FIND"));
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    app_.waitUntil([&] { return entry->hasFocus(); }, kTimeout);
    measureIdle(state, *entry);
}

void SpeedBenchmarks::laterOpen(benchmark::State& state) {
    // When a filter leaves this benchmark to run alone, an untimed open comes first, so that the
    // timed one is not the first in the process. Later repetitions just close the window that the
    // previous one left.
    if (opens_ == 0 && !ensureOpen(state)) return;
    if (!ensureClosed(state)) return;
    timeOpens(state);
}

void SpeedBenchmarks::timeOpens(benchmark::State& state) {
    for (auto _ : state) {
        const auto took = openAndWait();
        if (took.count() < 0) {
            state.SkipWithError("the tree window did not show");
            // Leaving the loop early is allowed only because the error has been set.
            return;
        }
        state.SetIterationTime(took.count());
    }
}

bool SpeedBenchmarks::expandTree(benchmark::State& state) {
    QTreeView* list = tree();
    // Later repetitions find the tree already opened up and skip both the button and the settling
    // time.
    if (allExpanded(*list)) return true;
    auto* expand = window_->findChild<QPushButton*>(QStringLiteral("?BUTTON7"));
    QTest::mouseClick(expand, Qt::LeftButton, {}, expand->rect().center());
    if (!app_.waitUntil([&] { return allExpanded(*list); }, kTimeout)) {
        state.SkipWithError("the tree did not open up");
        return false;
    }
    app_.runFor(kSettle);
    return true;
}

void SpeedBenchmarks::click(benchmark::State& state) {
    if (!ensureOpen(state) || !expandTree(state)) return;
    QTreeView* list = tree();
    auto* entry = window_->findChild<QLineEdit*>(QStringLiteral("?LOC:FIND"));
    const QAbstractItemModel& model = *list->model();
    const QString current = list->currentIndex().data().toString();
    // Picks a row that is not current: if row 2 is current the click goes to row 3, and in any
    // other case to row 2. On the current row the caption tests below could hold before the click
    // had any effect. Rows are compared by caption, so the two need different ones.
    const int row =
        nthRow(model, kClickRows[0]).data().toString() == current ? kClickRows[1] : kClickRows[0];
    const QModelIndex index = nthRow(model, row);
    const QString caption = index.data().toString();
    // Answered on screen: one frame paints the row selected and its caption
    // in the search entry.
    const std::function<bool(const BenchApplication::Painted&)> shows =
        [&](const BenchApplication::Painted& painted) {
            return contains(painted, list->viewport()) && contains(painted, entry) &&
                   list->currentIndex().data().toString() == caption && entry->text() == caption;
        };
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        side_.selectRow(*list, index, row);
        // The predicate is tried only on frames that end during this wait, so a frame painted
        // before the click cannot count as the answer.
        const auto shown = app_.waitForFrame(shows, kTimeout);
        if (!shown) {
            state.SkipWithError("the click was not answered on screen");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*shown - start).count());
    }
}
