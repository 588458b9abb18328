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

void setClock(std::function<QDateTime()> c)
{
    installedClock() = std::move(c);
}

} // namespace LogClock
