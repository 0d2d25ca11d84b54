#pragma once

// The main of a benchmark program that measures screens: an application with the program's theme
// on the offscreen platform unless another is asked for, then Google Benchmark.

#include "ui/theme/theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace pennaro::bench {

inline int runScreenBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    buildDarkTheme(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pennaro::bench
