// The main of a benchmark program that makes windows or models: an application (offscreen unless QT_QPA_PLATFORM
// names a platform), then the program's benchmarks; and a clock of what a user waits for, a widget painted.
#pragma once
#include "bench/bench_wall.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>
#include <optional>

namespace vexbench {

// The time from start() until a widget has been painted and its window's painting is done (what the screen then
// shows), whatever the event loop does after it.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget *watched) : watched_(watched)
    {
        watched->installEventFilter(this);
        watched->window()->installEventFilter(this);
    }
    void start()
    {
        painted_ = false;
        done_ = -1;
        timer_.start();
    }
    qint64 elapsedNs() const { return timer_.nsecsElapsed(); }
    // Runs the event loop until the widget is painted (at most ten seconds); the milliseconds it took, -1 when it
    // was never painted.
    double waitForPaint()
    {
        while (done_ < 0 && timer_.elapsed() < 10000)
            QApplication::processEvents();
        return done_ < 0 ? -1 : double(done_) / 1e6;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == watched_ && e->type() == QEvent::Paint)
            painted_ = true;
        if (watched_ && o == watched_->window() && e->type() == QEvent::UpdateRequest) {
            // The window paints what is due; the clock stops once that painted the widget.
            o->event(e);
            if (painted_ && done_ < 0)
                done_ = timer_.nsecsElapsed();
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> watched_;
    QElapsedTimer timer_;
    bool painted_ = false;
    qint64 done_ = -1;
};

// The longest turn of the event loop while it runs: the longest time between two ticks of a timer that ticks at every
// turn, and of any work measured as one turn of its own (a click the program runs before it returns).
class TurnClock : public QObject {
public:
    TurnClock()
    {
        tick_.setInterval(0);
        connect(&tick_, &QTimer::timeout, this, [this] { lap(); });
    }
    void start()
    {
        longestNs_ = 0;
        timer_.start();
        last_ = 0;
        tick_.start();
    }
    void stop()
    {
        lap();
        tick_.stop();
    }
    // Work that runs outside the event loop, as one turn.
    void turn(const std::function<void()> &work)
    {
        lap();
        work();
        lap();
    }
    double longestMs() const { return double(longestNs_) / 1e6; }

private:
    void lap()
    {
        const qint64 now = timer_.nsecsElapsed();
        longestNs_ = std::max(longestNs_, now - last_);
        last_ = now;
    }
    QTimer tick_;
    QElapsedTimer timer_;
    qint64 last_ = 0;
    qint64 longestNs_ = 0;
};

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
    return wallVerdict();
}

} // namespace vexbench
