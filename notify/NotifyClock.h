// The two clocks of the notification pass: a monotonic one that measures how long an alarm has
// lasted (so that a change of the wall clock, daylight saving included, neither fires an alarm
// early nor holds it back), and the local time of day that the recipients' time windows are
// tested against. Tests put clocks of their own in their place.
#pragma once
#include <QDateTime>

#include <functional>

namespace NotifyClock {

// Milliseconds on a clock that only moves forward, from an arbitrary start.
qint64 elapsedMs();
// The local date and time now.
QDateTime localNow();

// Empty functions return to the system clocks.
void setClocks(std::function<qint64()> elapsed, std::function<QDateTime()> local);

} // namespace NotifyClock
