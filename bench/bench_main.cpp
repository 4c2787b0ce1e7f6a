#include <QApplication>
#include <benchmark/benchmark.h>

// Benchmarks run inside one application object, as the app's code does.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
