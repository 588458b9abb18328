// The request server's window-less timer: separate Interval and Enabled, one running timer however
// often it is enabled, and one tick per start for a handler that stops it first.
#include "TestTime.h"
#include "clsTimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

class tst_clsTimer : public QObject
{
    Q_OBJECT
private slots:
    void initialState();
    void enablingTwiceStartsOneTimer();
    void intervalZeroOrLessNeverTicks_data();
    void intervalZeroOrLessNeverTicks();
    void intervalIgnoredWhileEnabled();
    void oneTickPerStartForAHandlerThatStops();
    void ticksRepeatUntilStopped();
};

void tst_clsTimer::initialState()
{
    clsTimer t;
    QCOMPARE(t.Interval(), 0);
    QCOMPARE(t.Enabled(), false);
    QVERIFY(!t.isRunning());
}

void tst_clsTimer::enablingTwiceStartsOneTimer()
{
    // The figures stretch together on a slow build or a busy machine, where a tick comes late.
    using QarnTest::scaled;
    clsTimer t;
    t.setInterval(scaled(200));
    QElapsedTimer clock;
    QList<qint64> ticks;
    connect(&t, &clsTimer::Timer, &t, [&] { ticks.append(clock.elapsed()); });
    clock.start();
    t.setEnabled(true);
    QTest::qWait(scaled(100));
    t.setEnabled(true); // must neither restart the count nor add a second timer
    QTest::qWait(scaled(350) - int(clock.elapsed()));
    QCOMPARE(ticks.size(), 1);
    QVERIFY2(ticks[0] < scaled(290), "the second enable restarted the timer");
    QTest::qWait(scaled(550) - int(clock.elapsed()));
    QCOMPARE(ticks.size(), 2);
    t.setEnabled(false);
}

void tst_clsTimer::intervalZeroOrLessNeverTicks_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("-5") << -5;
    QTest::newRow("0") << 0;
}

void tst_clsTimer::intervalZeroOrLessNeverTicks()
{
    QFETCH(int, interval);
    clsTimer t;
    t.setInterval(10);
    t.setInterval(interval);
    QCOMPARE(t.Interval(), 0);
    QSignalSpy ticks(&t, &clsTimer::Timer);
    t.setEnabled(true);
    QCOMPARE(t.Enabled(), true); // reads enabled, but nothing runs
    QVERIFY(!t.isRunning());
    QTest::qWait(50);
    QCOMPARE(ticks.count(), 0);
}

void tst_clsTimer::intervalIgnoredWhileEnabled()
{
    clsTimer t;
    t.setInterval(0);
    t.setEnabled(true);
    t.setInterval(5);
    QCOMPARE(t.Interval(), 0);
    t.setEnabled(false);
    t.setInterval(5);
    QCOMPARE(t.Interval(), 5);
}

void tst_clsTimer::oneTickPerStartForAHandlerThatStops()
{
    clsTimer t;
    t.setInterval(1);
    int ticks = 0;
    connect(&t, &clsTimer::Timer, &t, [&] {
        t.setEnabled(false);
        ++ticks;
        // A long handler that lets events through: no further tick of this start may arrive.
        QTest::qWait(30);
    });
    for (int start = 1; start <= 3; ++start) {
        t.setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(ticks, start, QarnTest::scaled(500));
        QTest::qWait(20);
        QCOMPARE(ticks, start);
    }
}

void tst_clsTimer::ticksRepeatUntilStopped()
{
    clsTimer t;
    t.setInterval(5);
    QSignalSpy ticks(&t, &clsTimer::Timer);
    t.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, QarnTest::scaled(1000));
    t.setEnabled(false);
    const int seen = ticks.count();
    QTest::qWait(30);
    QCOMPARE(ticks.count(), seen);
}

QTEST_GUILESS_MAIN(tst_clsTimer)
#include "tst_clsTimer.moc"
