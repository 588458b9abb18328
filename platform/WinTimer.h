// A window timer: Enabled and Interval are separate properties, an interval of 0 never fires, and
// enabling a running timer does not restart it. Changing the interval of a running timer starts
// its count again.
//
// The timers of one thread share one schedule, driven by a single system timer set to the earliest
// tick due: a program with thousands of timers (four per site) keeps one timer of the event loop,
// and a timer that is enabled but not yet due costs nothing until its tick. Each timer keeps its
// own period exactly: it ticks every Interval milliseconds from its start, as a lone timer would.
#pragma once
#include <QObject>

class TimerSchedule;

class WinTimer : public QObject
{
    Q_OBJECT
public:
    explicit WinTimer(QObject *parent = nullptr, int interval = 0, bool enabled = true);
    ~WinTimer() override;

    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // True while the timer counts towards its next tick.
    bool isRunning() const { return m_due >= 0; }

signals:
    void timeout();

private:
    friend class TimerSchedule;
    void apply(bool restart);

    TimerSchedule *m_schedule = nullptr; // the schedule of the thread it was started on

    int m_interval = 0;
    bool m_enabled = true;
    bool m_inTick = false; // its timeout handler runs: a tick due meanwhile is skipped
    qint64 m_due = -1;     // the next tick on the schedule's clock (ns); -1 while not running
    quint64 m_order = 0;   // its place among ticks due at the same time
};
