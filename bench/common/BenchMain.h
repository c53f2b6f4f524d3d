#pragma once
// The main() of a benchmark of widgets: Google Benchmark's flags on the command line, the
// offscreen platform unless QT_QPA_PLATFORM names another (an X server, for figures of
// what a person sees), Brazilian formats as the supplier has them.
#include <QApplication>
#include <QLocale>

#include <benchmark/benchmark.h>

namespace bench {

inline void OffscreenUnlessTold()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline int RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench

#define QUIRAVEL_WIDGET_BENCH_MAIN()                                      \
    int main(int argc, char **argv)                                       \
    {                                                                     \
        bench::OffscreenUnlessTold();                                     \
        QApplication app(argc, argv);                                     \
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); \
        return bench::RunBenchmarks(argc, argv);                          \
    }
