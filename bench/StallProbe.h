// The longest stall of the UI thread: a 1 ms timer on it, whose longest gap between two ticks is
// the longest time the thread did not get to its events. It runs from its creation.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

struct StallProbe
{
    QElapsedTimer clock;
    QTimer timer;
    qint64 last = -1;
    qint64 longest = 0;   // ns
    qint64 longestAt = 0; // ns on the clock, where the longest gap began
    qint64 ticks = 0;

    StallProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0 && now - last > longest) {
                longest = now - last;
                longestAt = last;
            }
            last = now;
            ++ticks;
        });
        clock.start();
        timer.start();
    }
    // Starts a new phase: returns the longest gap (ms) of the one that ends.
    double restart()
    {
        const double ms = double(longest) / 1e6;
        longest = 0;
        return ms;
    }
};
