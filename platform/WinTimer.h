// A window timer: Enabled and Interval are separate properties, an interval of 0 never fires, and
// enabling a running timer does not restart it. Changing the interval of a running timer starts
// its count again.
//
// The timers of one thread share one schedule, driven by a single system timer set to the earliest
// tick due: a program with thousands of timers (four per site) keeps one timer of the event loop,
// and a timer that is enabled but not yet due costs nothing until its tick. Each timer keeps its
// own period exactly: it ticks every Interval milliseconds from its start, as a lone timer would.
// A timer may instead be given a phase: its ticks then fall on a fixed grid, the phase after each
// whole multiple of the interval, so that many timers of one interval started together (the
// sites of a workspace) tick at points spread over the period rather than in one block.
//
// A timer may also be given a slack: its tick may then come up to that many milliseconds late, so
// that the ticks falling due close together share one wake-up of the thread. Thousands of coarse
// timers (a pass every 10 s, a log tick every minute) then wake the program a few dozen times a
// second instead of once per tick. A tick is never early, and the ticks keep their grid: a late
// tick does not move the next one.
//
// Ticks come after the thread's other work: a wake-up runs the ticks due for a few milliseconds at
// most, then the thread goes back to its event loop, so that input, painting and posted events
// never wait behind a queue of overdue ticks; the ticks left over run right after them.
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
    // Ticks fall `ms` after each whole multiple of the interval on the thread's schedule clock;
    // the first one within one interval of the start. -1 (the default): every interval from the
    // start. A running timer keeps its next tick.
    void setPhase(int ms);
    int phase() const { return m_phase; }
    // How late a tick may come to share a wake-up with others (ms; 0, the default: on time).
    void setSlack(int ms);
    int slack() const { return m_slack; }

    // The wake-ups of this thread's schedule so far: each runs the ticks then due (a few
    // milliseconds of them at most; a wake-up at once runs the ticks left over).
    static quint64 scheduleWakeups();

signals:
    void timeout();

protected:
    // Runs at each tick: by default emits timeout(). A timer made for one owner's step may run the
    // step here instead, which saves the connection (and its sender's bookkeeping) per timer.
    virtual void tick() { emit timeout(); }

private:
    friend class TimerSchedule;
    void apply(bool restart);
    // The first tick after `now` (ns on the schedule's clock) when started then.
    qint64 firstDue(qint64 now) const;

    TimerSchedule *m_schedule = nullptr; // the schedule of the thread it was started on

    int m_interval = 0;
    int m_phase = -1;
    int m_slack = 0;
    bool m_enabled = true;
    bool m_inTick = false; // its timeout handler runs: a tick due meanwhile is skipped
    qint64 m_due = -1;     // the next tick on the schedule's clock (ns); -1 while not running
    quint64 m_order = 0;   // its place among ticks due at the same time
};
