// Window timers: interval 0 never fires, Enabled and Interval are separate, enabling a running
// timer does not restart it.
#include "WinTimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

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
        QVERIFY(spy.wait(500));
    }

    void settingIntervalStartsEnabledTimer()
    {
        WinTimer t(nullptr, 0, true);
        QSignalSpy spy(&t, &WinTimer::timeout);
        t.setInterval(20);
        QVERIFY(spy.wait(500));
    }

    void enablingRunningTimerDoesNotRestart()
    {
        WinTimer t(nullptr, 200, true);
        QSignalSpy spy(&t, &WinTimer::timeout);
        QElapsedTimer clock;
        clock.start();
        // Re-enabling every 50 ms must not push the tick further out.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(50);
            t.setEnabled(true);
        }
        QVERIFY(spy.wait(1000));
        QVERIFY2(clock.elapsed() < 320, qPrintable(QString::number(clock.elapsed())));
    }

    void disableStops()
    {
        WinTimer t(nullptr, 20, true);
        QSignalSpy spy(&t, &WinTimer::timeout);
        QVERIFY(spy.wait(500));
        t.setEnabled(false);
        const int n = spy.count();
        QTest::qWait(100);
        QCOMPARE(spy.count(), n);
    }
};

QTEST_GUILESS_MAIN(tst_WinTimer)
#include "tst_wintimer.moc"
