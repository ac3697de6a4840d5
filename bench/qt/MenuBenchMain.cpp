// bench_qt_menu: the menu's side of the whole-program speed benchmarks (see
// SpeedBenchmarks.h), through libtezra.so as a host loads it. Besides Google
// Benchmark's flags and SpeedBenchmarks' counts it takes --data=FOLDER, where
// KOBLIB's per-user store is kept (a fresh temporary folder by default, in
// which case the first open also creates the store).

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <iostream>

#include "BenchApplication.h"
#include "MenuSide.h"
#include "SpeedBenchmarks.h"

int main(int argc, char** argv) {
    QString data;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0)
            data = QString::fromLocal8Bit(argv[i] + 7);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    BenchApplication app(argc, argv);
    QTemporaryDir temporary;
    if (data.isEmpty()) {
        if (!temporary.isValid()) {
            std::cerr << "bench_qt_menu: cannot make a temporary folder\n";
            return 1;
        }
        data = temporary.path();
    }
    const QDir bin(QCoreApplication::applicationDirPath());
    const auto counts = SpeedBenchmarks::countsFrom(argc, argv);
    MenuSide side(app, bin.filePath(QStringLiteral("../lib/tezra/libtezra.so")),
                  bin.filePath(QStringLiteral("../share/tezra/images")), data);
    return SpeedBenchmarks(app, side, counts).run(argc, argv);
}
