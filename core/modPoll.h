// The poll scheduler: the poll timer tmrDownload (the scan interval, at least 200 ms) visits one
// site per tick, in turn, and queues what that site needs: its log-in, its values page, and every
// 31st visit its labels, settings and alarm settings instead.
#pragma once
#include <QtGlobal>

class WinTimer;

// The poll timer (enabled from the start with no interval; start-up gives it the interval).
WinTimer *PollTimer();
// Gives the poll timer a new interval in milliseconds.
void ApplyPollInterval(int ms);
// Index into the program's site table of the site the next tick visits.
inline qint16 PollIndex = 0;
// One poll tick. A tick never runs inside another one.
void tmrDownload_Timer();
