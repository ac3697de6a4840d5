// bench_qt_bare: the bare program's side of the whole-program speed
// benchmarks (see SpeedBenchmarks.h). It takes Google Benchmark's flags and
// SpeedBenchmarks' counts.

#include <QDir>

#include "BareSide.h"
#include "BenchApplication.h"
#include "SpeedBenchmarks.h"

int main(int argc, char** argv) {
    BenchApplication app(argc, argv);
    const auto counts = SpeedBenchmarks::countsFrom(argc, argv);
    BareSide side(app, QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("../share/tezra/images")));
    return SpeedBenchmarks(app, side, counts).run(argc, argv);
}
