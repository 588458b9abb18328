// The local time as the software logs see it: the time stamp of entries, the names of archives,
// their age and the delivery schedules. Tests put a clock of their own in its place.
#pragma once
#include <QDateTime>

#include <functional>

namespace LogClock {
QDateTime now();
// An empty function returns to the system clock.
void setClock(std::function<QDateTime()> clock);
// A local time as written (its date and time read as UTC, without the time-zone rules), in ms: how
// the schedules, the archives' ages and the retries of owed archives count.
qint64 wallMs(const QDateTime &t);
} // namespace LogClock
