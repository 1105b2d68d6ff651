// The main of a benchmark that paints with Qt: painting text needs a font
// system, not a screen, so the application runs on Qt's offscreen platform
// unless QT_QPA_PLATFORM names another.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace benchqt {

inline int RunBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchqt
