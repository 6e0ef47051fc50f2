// The main of a benchmark program that makes windows or models: an application (offscreen unless QT_QPA_PLATFORM
// names a platform), then the program's benchmarks.
#pragma once
#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>
#include <optional>

namespace vexbench {

// mode runs first, in the application, and may answer a status to end with instead of running the benchmarks (a
// program's own mode, such as a child process of a benchmark); atEnd runs while the application still exists.
inline int runWindowBenchmarks(int argc, char **argv, const std::function<std::optional<int>()> &mode = {},
                               const std::function<void()> &atEnd = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (mode)
        if (const std::optional<int> status = mode())
            return *status;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atEnd)
        atEnd();
    return 0;
}

} // namespace vexbench
