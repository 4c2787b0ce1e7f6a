#include "model/local_zone.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// Benchmarks run inside one application object, with the time zone named as
// the app names it.
int main(int argc, char** argv) {
    nameLocalZoneFile();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
