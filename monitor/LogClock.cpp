/*
 * Gives the software logs their time: the installed test clock when one is set, otherwise the
 * system's local time.
 */
#include "LogClock.h"

namespace {
std::function<QDateTime()> &installedClock()
{
    static std::function<QDateTime()> c;
    return c;
}
} // namespace

namespace LogClock {

QDateTime now()
{
    return installedClock() ? installedClock()() : QDateTime::currentDateTime();
}

qint64 wallMs(const QDateTime &t)
{
    return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch();
}

void setClock(std::function<QDateTime()> c)
{
    installedClock() = std::move(c);
}

} // namespace LogClock
