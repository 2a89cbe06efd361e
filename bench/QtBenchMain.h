/*
 * Packs a whole `main` into one macro, which a benchmark program expands once, at file scope, in a
 * single source file; a second `main` in the same program would clash at link time.
 */
#pragma once
// The main of a Google Benchmark program that needs a QApplication: the offscreen platform unless
// another is set, then every benchmark the command line selects.

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

// The platform variable is set first because QApplication reads it while being constructed; an
// empty value counts as unset, while `QT_QPA_PLATFORM=xcb` is kept. QApplication takes `argc` by
// reference and removes the options Qt knows, so `Initialize` parses what remains. `app` lives
// until `main` returns, so benchmarks can create widgets.
#define QUILLMAR_QT_BENCHMARK_MAIN()                                                                                   \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        QApplication app(argc, argv);                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
