#include "WinTimer.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimerEvent>

#include <map>

// The timers of one thread, ordered by their next tick, and the one system timer that wakes the
// thread for the earliest of them. Made on a thread's first timer start; it lives as long as the
// thread does (for the UI thread, as long as the program).
class TimerSchedule : public QObject
{
public:
    static TimerSchedule *current()
    {
        static thread_local TimerSchedule *schedule = nullptr;
        if (!schedule)
            schedule = new TimerSchedule();
        return schedule;
    }

    // The schedule's clock in nanoseconds: ticks are never early, not even by a fraction of a
    // millisecond (the queue's 150 ms between two requests to a unit is a lower bound).
    static qint64 now()
    {
        static const QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.nsecsElapsed();
    }

    void add(WinTimer *t, qint64 due)
    {
        remove(t);
        t->m_schedule = this;
        t->m_due = due;
        t->m_order = ++m_nextOrder;
        insert(t);
        arm();
    }

    quint64 wakeups() const { return m_wakeups; }
    void remove(WinTimer *t)
    {
        if (t->m_due < 0)
            return;
        erase(t);
        t->m_due = -1;
        if (m_ticks.empty())
            m_wake.stop();
    }

protected:
    void timerEvent(QTimerEvent *e) override
    {
        if (e->timerId() != m_wake.timerId()) {
            QObject::timerEvent(e);
            return;
        }
        m_wake.stop();
        m_leftOver = false;
        ++m_wakeups;
        const qint64 now = TimerSchedule::now();
        // Every tick due now, in the order of its due time: each is scheduled for its next period
        // before its handler runs, so a handler that yields (a wait, a message box) lets the other
        // timers tick meanwhile, and a tick that falls due while its own handler still runs is
        // skipped, never run inside it. What is scheduled during the pass is due after now.
        // Ticks come after the thread's other work: once the pass has run for PassBudget, the
        // thread goes back to its event loop (input, painting, posted events) and the ticks left
        // over run in the next wake-up, which comes at once.
        while (!m_ticks.empty() && m_ticks.begin()->first.due <= now) {
            if (TimerSchedule::now() - now >= PassBudget) {
                m_leftOver = true;
                break;
            }
            const auto first = m_ticks.begin();
            WinTimer *t = first->second;
            erase(t);
            // As a lone timer: one period after this tick was due, or one period from now when the
            // thread was held up for longer than a period.
            const qint64 period = qint64(t->m_interval) * 1000000;
            qint64 next = t->m_due + period;
            if (next <= now)
                next = t->m_phase >= 0 ? t->firstDue(now) : now + period;
            t->m_due = next;
            t->m_order = ++m_nextOrder;
            insert(t);
            if (t->m_inTick)
                continue;
            // A handler that yields needs the system timer set for the ticks after its own.
            arm();
            const QPointer<WinTimer> alive(t);
            t->m_inTick = true;
            t->tick();
            if (alive)
                t->m_inTick = false;
        }
        arm();
    }

private:
    struct Key
    {
        qint64 due;
        quint64 order; // among ticks due at the same time, the earlier scheduled first
        bool operator<(const Key &o) const { return due != o.due ? due < o.due : order < o.order; }
    };

    // How long one wake-up runs ticks before the thread goes back to its event loop (ns).
    static constexpr qint64 PassBudget = 5 * 1000000;

    TimerSchedule() = default;

    // A tick is kept twice: by its due time, the order in which ticks run, and by the latest time
    // its slack allows, which sets the wake-up.
    void insert(WinTimer *t)
    {
        m_ticks.emplace(Key{t->m_due, t->m_order}, t);
        m_latest.emplace(Key{t->m_due + qint64(t->m_slack) * 1000000, t->m_order}, t);
    }
    void erase(WinTimer *t)
    {
        m_ticks.erase(Key{t->m_due, t->m_order});
        m_latest.erase(Key{t->m_due + qint64(t->m_slack) * 1000000, t->m_order});
    }

    // Sets the system timer for the earliest time a tick must run (its due time plus its slack,
    // rounded up to the next millisecond), or for at once while ticks are left over from a pass that
    // went back to the event loop, unless it is set for that time already. Every tick due by then
    // runs in that wake-up (up to the pass's budget).
    void arm()
    {
        if (m_ticks.empty()) {
            m_wake.stop();
            return;
        }
        const qint64 due = m_leftOver ? -1 : m_latest.begin()->first.due;
        if (m_wake.isActive() && m_armedFor == due)
            return;
        m_armedFor = due;
        const qint64 ms = due < 0 ? 0 : (qMax<qint64>(0, due - now()) + 999999) / 1000000;
        m_wake.start(int(qMin<qint64>(ms, 1 << 30)), Qt::PreciseTimer, this);
    }

    std::map<Key, WinTimer *> m_ticks;
    std::map<Key, WinTimer *> m_latest;
    quint64 m_nextOrder = 0;
    QBasicTimer m_wake;
    qint64 m_armedFor = -1;  // the time the system timer is set for; -1: at once, for ticks left over
    bool m_leftOver = false; // the last pass went back to the event loop with ticks still due
    quint64 m_wakeups = 0;
};

WinTimer::WinTimer(QObject *parent, int interval, bool enabled)
    : QObject(parent), m_interval(interval < 0 ? 0 : interval), m_enabled(enabled)
{
    apply(true);
}

WinTimer::~WinTimer()
{
    if (m_schedule)
        m_schedule->remove(this);
}

void WinTimer::setInterval(int ms)
{
    if (ms < 0)
        ms = 0;
    const bool changed = ms != m_interval;
    m_interval = ms;
    apply(changed);
}

void WinTimer::setEnabled(bool enabled)
{
    const bool changed = enabled != m_enabled;
    m_enabled = enabled;
    apply(changed);
}

void WinTimer::apply(bool restart)
{
    if (!m_enabled || m_interval <= 0) {
        if (m_schedule)
            m_schedule->remove(this);
        return;
    }
    if (restart || m_due < 0)
        TimerSchedule::current()->add(this, firstDue(TimerSchedule::now()));
}

void WinTimer::setSlack(int ms)
{
    ms = qMax(0, ms);
    if (ms == m_slack)
        return;
    // A scheduled tick is filed under its latest time: refile it under the new one.
    TimerSchedule *schedule = m_due >= 0 ? m_schedule : nullptr;
    const qint64 due = m_due;
    if (schedule)
        schedule->remove(this);
    m_slack = ms;
    if (schedule)
        schedule->add(this, due);
}

quint64 WinTimer::scheduleWakeups()
{
    return TimerSchedule::current()->wakeups();
}

void WinTimer::setPhase(int ms)
{
    m_phase = ms < 0 ? -1 : ms;
}

qint64 WinTimer::firstDue(qint64 now) const
{
    const qint64 period = qint64(m_interval) * 1000000;
    if (m_phase < 0)
        return now + period;
    const qint64 phase = (qint64(m_phase) * 1000000) % period;
    // The first grid point after now: phase + k * period.
    qint64 k = (now - phase) / period;
    if (phase + k * period <= now)
        ++k;
    return phase + k * period;
}
