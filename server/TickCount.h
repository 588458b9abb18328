// The millisecond count the request objects measure their time-outs with: milliseconds since the
// system started, as a 32-bit number that wraps after about 49.7 days.
#pragma once
#include <QtGlobal>

quint32 TickCount();
// Shifts the count by offset milliseconds (tests place a request just before a wrap).
void SetTickCountOffset(quint32 offset);
