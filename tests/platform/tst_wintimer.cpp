// Window timers: interval 0 never fires, Enabled and Interval are separate, enabling a running
// timer does not restart it; many timers on one schedule each keep their own period, are never
// early, and a handler that yields or stops other timers leaves the schedule sound; timers with a
// slack share wake-ups and keep their grid; ticks piled up overdue let the thread's other events in
// between them.
#include "TestTime.h"
#include "WinTimer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Keeps the thread busy for ms milliseconds, as a handler with work to do.
void busyFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < qint64(ms) * 1000000) {
    }
}

// Runs a function when an event posted to it is delivered.
class EventReceiver : public QObject
{
public:
    std::function<void()> onEvent;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        onEvent();
        return true;
    }
};

// Timers of a 10 ms interval, each ticking once (it stops itself) with a handler of 1 ms, all
// overdue at once: started together, then the thread held up past their ticks.
struct OverdueTicks
{
    std::vector<std::unique_ptr<WinTimer>> timers;
    QList<int> order; // the timers in the order they ticked

    OverdueTicks(int count, const std::function<void(int)> &alsoOnTick)
    {
        for (int i = 0; i < count; ++i) {
            timers.push_back(std::make_unique<WinTimer>(nullptr, 10, false));
            QObject::connect(timers.back().get(), &WinTimer::timeout, timers.back().get(),
                             [this, i, alsoOnTick] {
                                 timers[size_t(i)]->setEnabled(false);
                                 order << i;
                                 busyFor(1);
                                 alsoOnTick(i);
                             });
        }
        for (auto &t : timers)
            t->setEnabled(true);
        QThread::msleep(30);
    }
    // Runs the event loop until every timer has ticked (or a minute has passed).
    void runAll()
    {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (order.size() >= qsizetype(timers.size()))
                loop.quit();
        });
        check.start(5);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    bool inOrder() const
    {
        for (qsizetype k = 0; k < order.size(); ++k)
            if (order[k] != k)
                return false;
        return order.size() == qsizetype(timers.size());
    }
};

} // namespace

class tst_WinTimer : public QObject
{
    Q_OBJECT
private slots:
    void intervalZeroNeverFires()
    {
        WinTimer t(nullptr, 0, true);
        QSignalSpy spy(&t, &WinTimer::timeout);
        QTest::qWait(100);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!t.isRunning());
    }

    void disabledNeverFires()
    {
        WinTimer t(nullptr, 10, false);
        QSignalSpy spy(&t, &WinTimer::timeout);
        QTest::qWait(80);
        QCOMPARE(spy.count(), 0);
        t.setEnabled(true);
        QVERIFY(spy.wait(QarnTest::scaled(500)));
    }

    void settingIntervalStartsEnabledTimer()
    {
        WinTimer t(nullptr, 0, true);
        QSignalSpy spy(&t, &WinTimer::timeout);
        t.setInterval(20);
        QVERIFY(spy.wait(QarnTest::scaled(500)));
    }

    void enablingRunningTimerDoesNotRestart()
    {
        // The figures stretch together on a slow build or a busy machine, where a tick comes late.
        using QarnTest::scaled;
        WinTimer t(nullptr, scaled(200), true);
        QSignalSpy spy(&t, &WinTimer::timeout);
        QElapsedTimer clock;
        clock.start();
        // Re-enabling every 50 ms must not push the tick further out.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(scaled(50));
            t.setEnabled(true);
        }
        QVERIFY(spy.wait(scaled(1000)));
        QVERIFY2(clock.elapsed() < scaled(320), qPrintable(QString::number(clock.elapsed())));
    }

    void disableStops()
    {
        WinTimer t(nullptr, 20, true);
        QSignalSpy spy(&t, &WinTimer::timeout);
        QVERIFY(spy.wait(QarnTest::scaled(500)));
        t.setEnabled(false);
        const int n = spy.count();
        QTest::qWait(100);
        QCOMPARE(spy.count(), n);
    }
    // Timers of different periods running together: tick k of a timer comes no earlier than k + 1
    // periods after its start, and none falls behind its own period.
    void manyTimersKeepTheirPeriods()
    {
        const std::vector<int> periods{15, 40, 40, 65, 150};
        std::vector<std::unique_ptr<WinTimer>> timers;
        std::vector<std::vector<qint64>> ticks(periods.size());
        std::vector<qint64> started;
        QElapsedTimer clock;
        clock.start();
        for (size_t i = 0; i < periods.size(); ++i) {
            started.push_back(clock.nsecsElapsed());
            timers.push_back(std::make_unique<WinTimer>(nullptr, periods[i], true));
            connect(timers[i].get(), &WinTimer::timeout, this,
                    [&ticks, &clock, i] { ticks[i].push_back(clock.nsecsElapsed()); });
        }
        QTest::qWait(620);
        for (auto &t : timers)
            t->setEnabled(false);
        for (size_t i = 0; i < periods.size(); ++i) {
            const qint64 period = qint64(periods[i]) * 1000000;
            for (size_t k = 0; k < ticks[i].size(); ++k)
                QVERIFY2(ticks[i][k] >= started[i] + qint64(k + 1) * period,
                         qPrintable(QStringLiteral("period %1 tick %2").arg(periods[i]).arg(k)));
            // A busy machine may delay ticks, but the count over the run stays near 620 / period.
            // A tick that comes more than a period late is merged with the next, never piled up:
            // on a slow build or a busy machine, up to (factor - 1) * 100 ms of ticks may merge.
            const size_t expected = size_t(620 / periods[i]);
            const size_t merged = size_t((QarnTest::scaled(100) - 100) / periods[i]);
            QVERIFY2(ticks[i].size() + 2 + merged >= expected && ticks[i].size() <= expected,
                     qPrintable(QStringLiteral("period %1: %2 ticks").arg(periods[i]).arg(ticks[i].size())));
        }
    }

    // Timers of one interval started together but given phases tick at their own points of the
    // period, in the order of their phases (cyclically), whatever order they were started in,
    // each once per period; without phases they tick in the order they were started.
    void phasesSpreadTimersOverThePeriod()
    {
        const std::vector<int> phases{300, 200, 100, 0};
        std::vector<std::unique_ptr<WinTimer>> timers;
        QList<int> order;
        for (size_t i = 0; i < phases.size(); ++i) {
            timers.push_back(std::make_unique<WinTimer>(nullptr, 400, false));
            timers[i]->setPhase(phases[i]);
            QCOMPARE(timers[i]->phase(), phases[i]);
            connect(timers[i].get(), &WinTimer::timeout, this, [&order, &phases, i] { order << phases[i]; });
        }
        for (auto &t : timers)
            t->setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(order.size() >= 10, QarnTest::scaled(5000));
        for (auto &t : timers)
            t->setEnabled(false);
        for (qsizetype k = 1; k < order.size(); ++k)
            QVERIFY2(order[k] == (order[k - 1] + 100) % 400, qPrintable(QDebug::toString(order)));
    }

    // A tick is never early: the first comes one whole period after the start, to the nanosecond.
    void firstTickNeverEarly()
    {
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            WinTimer t(nullptr, 23, true);
            qint64 at = -1;
            connect(&t, &WinTimer::timeout, &t, [&] {
                if (at < 0)
                    at = clock.nsecsElapsed();
            });
            QTRY_VERIFY_WITH_TIMEOUT(at >= 0, QarnTest::scaled(1000));
            QVERIFY2(at >= 23 * 1000000, qPrintable(QString::number(at)));
        }
    }

    // A handler that yields (a nested event loop) lets the other timers tick meanwhile and is not
    // run again inside itself by its own timer.
    void yieldingHandlerLetsOthersTick()
    {
        WinTimer slow(nullptr, 20, true);
        WinTimer fast(nullptr, 10, true);
        int slowRuns = 0, depth = 0, deepest = 0, fastTicks = 0;
        connect(&fast, &WinTimer::timeout, &fast, [&] { ++fastTicks; });
        connect(&slow, &WinTimer::timeout, &slow, [&] {
            ++slowRuns;
            deepest = qMax(deepest, ++depth);
            if (slowRuns == 1) {
                const int before = fastTicks;
                QTest::qWait(120);
                QVERIFY(fastTicks >= before + 5);
            }
            --depth;
        });
        QTRY_VERIFY_WITH_TIMEOUT(slowRuns >= 3, QarnTest::scaled(2000));
        QCOMPARE(deepest, 1);
    }

    // A handler that stops, restarts or deletes other timers due in the same pass: a stopped or
    // deleted one does not tick, a restarted one counts its period again from then.
    void handlerChangesOtherTimers()
    {
        auto first = std::make_unique<WinTimer>(nullptr, 30, true);
        QPointer<WinTimer> doomed = new WinTimer(nullptr, 30, true);
        WinTimer stopped(nullptr, 30, true);
        WinTimer restarted(nullptr, 30, true);
        QSignalSpy stoppedSpy(&stopped, &WinTimer::timeout);
        QSignalSpy restartedSpy(&restarted, &WinTimer::timeout);
        bool doomedTicked = false;
        connect(doomed, &WinTimer::timeout, this, [&] { doomedTicked = true; });
        QElapsedTimer clock;
        connect(first.get(), &WinTimer::timeout, this, [&] {
            first->setEnabled(false);
            delete doomed;
            stopped.setEnabled(false);
            clock.start();
            restarted.setInterval(0);
            restarted.setInterval(30);
        });
        QSignalSpy firstSpy(first.get(), &WinTimer::timeout);
        QVERIFY(firstSpy.wait(QarnTest::scaled(1000)));
        QVERIFY(restartedSpy.wait(QarnTest::scaled(1000)));
        QVERIFY(clock.nsecsElapsed() >= 30 * 1000000);
        QTest::qWait(80);
        QVERIFY(!doomed);
        QVERIFY(!doomedTicked);
        QCOMPARE(stoppedSpy.count(), 0);
        QVERIFY(!stopped.isRunning());
    }

    // Forty timers spread over a 400 ms period wake the thread forty times a period when on time;
    // with an 80 ms slack their ticks share a few wake-ups. Either way every timer ticks once a
    // period, in the order of its phase, and a tick never comes early.
    void slackSharesWakeups_data()
    {
        QTest::addColumn<int>("slack");
        QTest::addColumn<int>("minWakeups");
        QTest::addColumn<int>("maxWakeups");
        QTest::newRow("on time") << 0 << 60 << 1000;
        QTest::newRow("80 ms slack") << 80 << 1 << 16;
    }
    void slackSharesWakeups()
    {
        QFETCH(int, slack);
        QFETCH(int, minWakeups);
        QFETCH(int, maxWakeups);
        constexpr int Interval = 400;
        std::vector<std::unique_ptr<WinTimer>> timers;
        QList<int> order;
        std::vector<std::vector<qint64>> ticks(40);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 40; ++i) {
            timers.push_back(std::make_unique<WinTimer>(nullptr, Interval, false));
            timers[i]->setPhase(i * 10);
            timers[i]->setSlack(slack);
            QCOMPARE(timers[i]->slack(), slack);
            connect(timers[i].get(), &WinTimer::timeout, this, [&, i] {
                order << i;
                ticks[i].push_back(clock.nsecsElapsed());
            });
        }
        for (auto &t : timers)
            t->setEnabled(true);
        // From the first tick on, count two whole periods of wake-ups.
        QTRY_VERIFY_WITH_TIMEOUT(!order.isEmpty(), QarnTest::scaled(2000));
        const quint64 before = WinTimer::scheduleWakeups();
        const qsizetype from = order.size();
        QTRY_VERIFY_WITH_TIMEOUT(order.size() >= from + 80, QarnTest::scaled(5000));
        const quint64 wakeups = WinTimer::scheduleWakeups() - before;
        for (auto &t : timers)
            t->setEnabled(false);
        QVERIFY2(wakeups >= quint64(minWakeups) && wakeups <= quint64(maxWakeups),
                 qPrintable(QString::number(wakeups)));
        for (qsizetype k = 1; k < order.size(); ++k)
            QVERIFY2(order[k] == (order[k - 1] + 1) % 40, qPrintable(QDebug::toString(order)));
        // The grid holds: a late tick does not move the next one, so ticks stay a period apart
        // give or take the slack (and, on a busy machine, how late the earlier one ran).
        const qint64 late = QarnTest::scaled(25);
        const qint64 later = QarnTest::scaled(150);
        for (const auto &t : ticks)
            for (size_t k = 1; k < t.size(); ++k)
                QVERIFY2(t[k] - t[k - 1] >= qint64(Interval - slack - late) * 1000000 &&
                             t[k] - t[k - 1] <= qint64(Interval + slack + later) * 1000000,
                         qPrintable(QString::number(t[k] - t[k - 1])));
    }

    // A tick with a slack is never early either.
    void slackTickNeverEarly()
    {
        QElapsedTimer clock;
        clock.start();
        WinTimer t(nullptr, 23, false);
        t.setSlack(40);
        t.setEnabled(true);
        QSignalSpy spy(&t, &WinTimer::timeout);
        QVERIFY(spy.wait(QarnTest::scaled(1000)));
        QVERIFY2(clock.nsecsElapsed() >= 23 * 1000000, qPrintable(QString::number(clock.nsecsElapsed())));
    }

    // A thousand ticks of 1 ms each are overdue at once: the thread goes back to its event loop
    // after a few milliseconds of them, so what the first handler leaves for the event loop (a
    // posted event, a queued call, a Qt timer) runs after a few ticks, not behind all of them; the
    // ticks still run in the order they fell due, each once.
    void overdueTicksLetEventsIn_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::newRow("posted event") << QStringLiteral("event");
        QTest::newRow("queued call") << QStringLiteral("call");
        QTest::newRow("Qt timer of 1 ms") << QStringLiteral("timer");
    }
    void overdueTicksLetEventsIn()
    {
        QFETCH(QString, waiting);
        constexpr int Count = 1000;
        int ranBefore = -1;
        EventReceiver receiver;
        QTimer qtTimer;
        qtTimer.setSingleShot(true);
        qtTimer.setTimerType(Qt::PreciseTimer);
        OverdueTicks *ticks = nullptr;
        const auto handled = [&] { ranBefore = int(ticks->order.size()); };
        receiver.onEvent = handled;
        connect(&qtTimer, &QTimer::timeout, this, handled);
        OverdueTicks overdue(Count, [&](int i) {
            if (i != 0)
                return;
            if (waiting == QLatin1String("event"))
                QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            else if (waiting == QLatin1String("call"))
                QMetaObject::invokeMethod(this, handled, Qt::QueuedConnection);
            else
                qtTimer.start(1);
        });
        ticks = &overdue;
        overdue.runAll();
        QVERIFY2(overdue.inOrder(), qPrintable(QDebug::toString(overdue.order.mid(0, 50))));
        // A handler of 1 ms: the few milliseconds of ticks in one go are a few ticks.
        QVERIFY2(ranBefore >= 1 && ranBefore <= 50, qPrintable(QString::number(ranBefore)));
    }

    // A handler among the overdue ticks waits in an event loop of its own until the others have
    // all ticked: they tick meanwhile, each once and in order, and its own timer's ticks that fall
    // due meanwhile are skipped, never run inside it.
    void overdueTicksAroundAWaitingHandler()
    {
        constexpr int Count = 300;
        WinTimer waiter(nullptr, 2, false);
        int waiterRuns = 0, depth = 0, deepest = 0;
        OverdueTicks *ticks = nullptr;
        connect(&waiter, &WinTimer::timeout, this, [&] {
            ++waiterRuns;
            deepest = qMax(deepest, ++depth);
            if (waiterRuns == 1) {
                QEventLoop loop;
                QTimer check;
                connect(&check, &QTimer::timeout, &loop, [&] {
                    if (ticks->order.size() >= Count)
                        loop.quit();
                });
                check.start(5);
                QTimer::singleShot(60000, &loop, &QEventLoop::quit);
                loop.exec();
            }
            --depth;
        });
        // The waiter falls due first.
        waiter.setEnabled(true);
        OverdueTicks overdue(Count, [](int) {});
        ticks = &overdue;
        overdue.runAll();
        QTRY_VERIFY_WITH_TIMEOUT(depth == 0 && waiterRuns >= 2, QarnTest::scaled(5000));
        waiter.setEnabled(false);
        QCOMPARE(deepest, 1);
        QVERIFY2(overdue.inOrder(), qPrintable(QDebug::toString(overdue.order.mid(0, 50))));
    }

    void intervalChangeRestartsCount()
    {
        WinTimer t(nullptr, 100, true);
        QSignalSpy spy(&t, &WinTimer::timeout);
        QTest::qWait(70);
        QElapsedTimer clock;
        clock.start();
        t.setInterval(90);
        QVERIFY(spy.wait(QarnTest::scaled(1000)));
        QVERIFY2(clock.elapsed() >= 90, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(tst_WinTimer)
#include "tst_wintimer.moc"
