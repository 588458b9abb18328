/*
 * Each clock call uses the function a test installed through setClocks, or the system clock while
 * that function is empty.
 */
#include "NotifyClock.h"

#include <QElapsedTimer>

namespace {
struct Clocks
{
    std::function<qint64()> elapsed;
    std::function<QDateTime()> local;
};

Clocks &installed()
{
    static Clocks c;
    return c;
}

qint64 systemElapsedMs()
{
    // Started on first use, so system milliseconds count from the first call that reaches it.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
} // namespace

namespace NotifyClock {

qint64 elapsedMs()
{
    return installed().elapsed ? installed().elapsed() : systemElapsedMs();
}

QDateTime localNow()
{
    return installed().local ? installed().local() : QDateTime::currentDateTime();
}

void setClocks(std::function<qint64()> elapsed, std::function<QDateTime()> local)
{
    installed() = {std::move(elapsed), std::move(local)};
}

} // namespace NotifyClock
