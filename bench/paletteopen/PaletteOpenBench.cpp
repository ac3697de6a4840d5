// Opening the frame's palette, warm, as a person does with Ctrl+Shift+P:
// from the opening to the first frame of the box (which says it is
// loading), and to the frame that lists the favourites and the recent
// starts, read with the user's rows from the store on the host's
// background thread and handed back to the GUI thread.
//
// The real libtezra.so, loaded by path as the host loads it, with KOBLIB on
// its demo store (made in a folder of the run's own: everyone may start
// everything), three favourites and five recent starts of the user put in
// it first. One opening before the timing warms the store and the box. The
// medians and the 99th percentiles of single openings are counters
// (first_frame_p50_us, listed_p50_us, listed_p99_us); `listed_rows` says
// how many rows the listed frame showed: 0 with a KOBLIB that keeps no
// favourites.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundQueue.h"
#include "BenchApplication.h"
#include "PaletteBox.h"
#include "PaletteList.h"
#include "PaletteSuiteSource.h"
#include "SuiteLibrary.h"
#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"
#include "classlib/INIClass.h"

namespace {

using Clock = BenchApplication::Clock;
constexpr std::chrono::seconds kWait{10};
constexpr const char* kApplication = "TEZRA";
constexpr const char* kUser = "ana";
constexpr const char* kFavourites[] = {"COMUN:GRBWAD", "TPOL:CONFIG", "ZUR:BRWTHY"};
constexpr const char* kRecent[] = {"TPOL:BRWPLT", "TPOL:RPTSTRUC", "QUV:WINMNUCATLOGA",
                                   "XOTAB:BRWVSV", "COMUN:GRBWAD"};

BenchApplication* app = nullptr;

[[noreturn]] void fail(const std::string& why) {
    std::cerr << "bench_palette_open: " << why << std::endl;
    std::exit(1);
}

// The suite loaded and initialised as the host does it, with the user's
// favourites and recent starts in the store.
class Suite {
  public:
    Suite()
        : folder_(std::filesystem::temp_directory_path() /
                  ("bench_palette_open." + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_ / "config");
        std::filesystem::create_directories(folder_ / "data");
        // KOBLIB makes its demo store here, and reads nobody's settings.
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        unsetenv("KOBLIB_STORE");
        if (!library.open(TEZRA_LIBRARY)) fail(library.error());
        library.setText(KOB_APLICACION, kApplication);
        library.setText(KOB_USUARIO, kUser);
        errors_.Init(status_);
        library.init(&errors_, &ini_);
        for (const char* key : kFavourites) library.setFavourite(kApplication, kUser, key, true);
        for (const char* key : kRecent) library.recordStart(kApplication, kUser, key);
    }
    ~Suite() {
        library.kill();
        library.close();
        std::filesystem::remove_all(folder_);
    }
    Suite(const Suite&) = delete;
    Suite& operator=(const Suite&) = delete;

    SuiteLibrary library;

  private:
    std::filesystem::path folder_;
    ErrorStatusClass status_;
    ErrorClass errors_;
    INIClass ini_;
};

struct Opening {
    double firstFrame = 0;  // microseconds
    double listed = 0;
    int rows = 0;
};

Opening openOnce(PaletteBox& box) {
    const PaletteList& rows = box.rowsForTesting();
    const auto start = Clock::now();
    box.openAfresh();
    const auto boxPainted = [&](const BenchApplication::Painted& painted) {
        return std::any_of(painted.begin(), painted.end(),
                           [&](QWidget* w) { return w->window() == &box; });
    };
    const auto first = app->waitForFrame(boxPainted, kWait);
    if (!first) fail("the palette was never painted");
    const auto listed =
        rows.hasOffer()
            ? first
            : app->waitForFrame(
                  [&](const auto& painted) { return rows.hasOffer() && boxPainted(painted); },
                  kWait);
    if (!listed) fail("the palette's rows never came");
    if (rows.offersNothing()) fail("the store offered no rows");
    Opening o{std::chrono::duration<double, std::micro>(*first - start).count(),
              std::chrono::duration<double, std::micro>(*listed - start).count(), rows.rowCount()};
    box.hide();
    app->processEvents();
    return o;
}

double percentile(std::vector<double> values, int p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() * static_cast<std::size_t>(p) / 100];
}

void BM_OpenPalette(benchmark::State& state) {
    Suite suite;
    BackgroundQueue queue;
    PaletteSuiteSource source(
        {&suite.library}, kApplication, kUser, queue, [](std::function<void()> answer) {
            QMetaObject::invokeMethod(app, std::move(answer), Qt::QueuedConnection);
        });
    QWidget frame;
    frame.resize(960, 720);
    if (!app->showPainted(frame, kWait)) fail("the frame was never painted");
    auto* box = new PaletteBox(
        source, [](const std::string&, const QString&) {}, &frame);
    const Opening warm = openOnce(*box);
    std::vector<double> first, listed;
    for (auto _ : state) {
        const Opening o = openOnce(*box);
        state.SetIterationTime(o.listed / 1e6);
        first.push_back(o.firstFrame);
        listed.push_back(o.listed);
    }
    state.counters["first_frame_p50_us"] = percentile(first, 50);
    state.counters["listed_p50_us"] = percentile(listed, 50);
    state.counters["listed_p99_us"] = percentile(listed, 99);
    state.counters["listed_rows"] = warm.rows;
    queue.stop();
}
BENCHMARK(BM_OpenPalette)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication application(argc, argv);
    app = &application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
