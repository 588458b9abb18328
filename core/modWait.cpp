#include "modWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QTimer>

#include <cmath>

namespace {

qint64 nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The thread's "timer": signalled once the clock has passed this due time.
thread_local qint64 t_due = 0;

// The event loops of the waits in progress on this thread, outermost first.
thread_local QList<QEventLoop *> t_loops;

void wakeOuterWaits()
{
    for (QEventLoop *loop : std::as_const(t_loops))
        loop->quit();
}

} // namespace

void Wait(double milliseconds)
{
    if (!(milliseconds > 0))
        milliseconds = 0;
    t_due = nowMs() + static_cast<qint64>(std::llround(milliseconds));
    // Waits further out on this thread must look at the new due time.
    wakeOuterWaits();

    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 remaining = t_due - nowMs();
        if (remaining <= 0)
            break;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(static_cast<int>(qMin<qint64>(remaining, 1 << 30)));
        t_loops.append(&loop);
        loop.exec();
        t_loops.removeOne(&loop);
    }
    // The timer stays signalled: the waits this one was nested in end as well.
    wakeOuterWaits();
}
