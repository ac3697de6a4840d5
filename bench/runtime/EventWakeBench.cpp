// How long an event posted on one thread takes to reach the event loop
// waiting on another, against a bare condition-variable wake between two
// threads in the same run. Each iteration is a round trip (there and back by
// the same mechanism), so one wake is half of it. Run with
// --benchmark_repetitions=10 --benchmark_report_aggregates_only=true and
// compare the medians.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "runtime/Backend.h"
#include "runtime/Window.h"

namespace {

struct Mailbox {
    std::mutex mutex;
    std::condition_variable cv;
    bool full = false;

    void put() {
        {
            std::lock_guard lock(mutex);
            full = true;
        }
        cv.notify_one();
    }
    void take() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return full; });
        full = false;
    }
};

void BM_BareConditionVariableRoundTrip(benchmark::State& state) {
    Mailbox there, back;
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        for (;;) {
            there.take();
            if (stop) return;
            back.put();
        }
    });
    for (auto _ : state) {
        there.put();
        back.take();
    }
    stop = true;
    there.put();
    echo.join();
}
BENCHMARK(BM_BareConditionVariableRoundTrip)->UseRealTime();

rt::WindowLayout emptyLayout() {
    rt::WindowLayout l;
    l.width = 10;
    l.height = 10;
    return l;
}

void BM_RuntimePostRoundTrip(benchmark::State& state) {
    rt::setBackend(nullptr);
    rt::Window mine(emptyLayout());
    mine.open();
    std::promise<rt::WindowId> ready;
    std::thread echo([&] {
        rt::Window theirs(emptyLayout());
        theirs.open();
        ready.set_value(theirs.id());
        for (;;) {
            const rt::Event e = theirs.waitEvent();
            if (e.kind == rt::EventKind::CloseWindow) return;
            mine.post(e);
        }
    });
    const rt::WindowId theirs = ready.get_future().get();
    for (auto _ : state) {
        rt::post(theirs, rt::Event::user(rt::kFirstUserEvent));
        benchmark::DoNotOptimize(mine.waitEvent());
    }
    rt::post(theirs, rt::Event::close());
    echo.join();
}
BENCHMARK(BM_RuntimePostRoundTrip)->UseRealTime();

// CPU time an event loop uses while it waits 200 ms for nothing, and how
// often its thread went to sleep meanwhile: once, for the one wait, unless
// something polls.
void BM_IdleLoopCpu(benchmark::State& state) {
    rt::setBackend(nullptr);
    for (auto _ : state) {
        struct Idle {
            double cpuMicros = 0;
            long sleeps = 0;
        };
        std::promise<Idle> seen;
        std::promise<rt::WindowId> ready;
        std::thread idle([&] {
            rt::Window w(emptyLayout());
            w.open();
            timespec start{}, end{};
            rusage before{}, after{};
            getrusage(RUSAGE_THREAD, &before);
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
            ready.set_value(w.id());
            w.waitEvent();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
            getrusage(RUSAGE_THREAD, &after);
            seen.set_value({(end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3,
                            after.ru_nvcsw - before.ru_nvcsw});
        });
        const rt::WindowId id = ready.get_future().get();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rt::post(id, rt::Event::close());
        const Idle got = seen.get_future().get();
        state.counters["cpu_us_per_200ms_idle"] = got.cpuMicros;
        state.counters["sleeps_per_200ms_idle"] = static_cast<double>(got.sleeps);
        idle.join();
    }
}
BENCHMARK(BM_IdleLoopCpu)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
