#pragma once

// Shared by the benchmarks of screens: an offscreen application in the dark theme around the
// benchmark run, and a wait for a page's start-up loads.

#include "ui/theme/theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace pennaro::bench {

// Runs the event loop for a while so the page's start-up loads have landed before timing starts.
inline void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the event loop until `ready` holds (or `limitMs` pass) and returns the milliseconds it took, with
// the longest gap between two beats of a 1 ms timer in `stallMs`.
inline double waitUntil(const std::function<bool()>& ready, double& stallMs, qint64 limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastBeat);
        lastBeat = now;
    });
    heartbeat.start();
    // Waiting for events rather than polling: the heartbeat wakes the loop every millisecond, and a
    // polling loop would take a core from the work it waits for.
    while (!ready() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const qint64 done = clock.nsecsElapsed();
    longest = std::max(longest, done - lastBeat);
    stallMs = double(longest) / 1e6;
    return double(done) / 1e6;
}

// The whole main of a screen benchmark.
inline int runScreenBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pennaro::buildDarkTheme(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pennaro::bench
