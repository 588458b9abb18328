// The longest stall of the UI thread: a 1 ms timer on it, whose longest gap between two ticks is
// the longest time the thread did not get to its events. It runs from its creation. Beside each
// gap it notes how long the thread ran in it (its CPU time): a gap the thread spent running is work
// on the thread, one it did not is the thread waiting (on a busy machine, for a core).
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <time.h>

struct StallProbe
{
    QElapsedTimer clock;
    QTimer timer;
    qint64 last = -1;
    qint64 longest = 0;   // ns
    qint64 longestAt = 0; // ns on the clock, where the longest gap began
    qint64 ticks = 0;
    qint64 lastCpu = 0;
    qint64 longestCpu = 0; // ns the thread ran in the longest gap
    double ranMs = 0;      // the same for the phase that restart() ended, in ms

    // The CPU time of the calling thread (ns).
    static qint64 threadCpu()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    StallProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = threadCpu();
            if (last >= 0 && now - last > longest) {
                longest = now - last;
                longestAt = last;
                longestCpu = cpu - lastCpu;
            }
            last = now;
            lastCpu = cpu;
            ++ticks;
        });
        clock.start();
        timer.start();
    }
    // Starts a new phase: returns the longest gap (ms) of the one that ends, and keeps how long
    // the thread ran in it in ranMs.
    double restart()
    {
        const double ms = double(longest) / 1e6;
        ranMs = double(longestCpu) / 1e6;
        longest = 0;
        longestCpu = 0;
        return ms;
    }
};
