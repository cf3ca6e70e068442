#include "StallWatch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

QPair<double, double> watchStalls(const StallWork &work)
{
    QObject scope;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QElapsedTimer clock;
    double worst = 0;
    qint64 last = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, (now - last) / 1e6 - 10.0);
        last = now;
    });
    double duration = 0;
    QElapsedTimer own;
    bool finished = false;
    const auto done = [&] {
        if (finished)
            return;
        finished = true;
        duration = own.nsecsElapsed() / 1e9;
        // A few more ticks after the work, so that a stall at its end is seen too.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
    };
    clock.start();
    ticker.start();
    QTimer::singleShot(20, [&] {
        own.start();
        work(&scope, done);
    });
    loop.exec();
    return {std::max(0.0, worst), duration};
}

