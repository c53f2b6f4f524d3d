#pragma once
// The main() of a benchmark of widgets, and the small pieces such benchmarks share: Google Benchmark's flags on the command line, the
// offscreen platform unless QT_QPA_PLATFORM names another (an X server, for figures of
// what a person sees), Brazilian formats as the supplier has them.
#include <QApplication>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A benchmark that cannot measure what it says stops with the reason, and no figure.
[[noreturn]] inline void fail(const char *program, const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(what));
    std::exit(3);
}

// Runs what is due, deleted widgets included, before the next figure.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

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
