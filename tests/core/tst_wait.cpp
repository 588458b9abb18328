// The message-pumping wait: events flow during it, the waits of one thread share one due time, and a
// wait on another thread leaves this thread's alone.
#include "TestTime.h"
#include "modWait.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

class tst_Wait : public QObject
{
    Q_OBJECT
private slots:
    void zeroProcessesPendingEventsOnce()
    {
        bool ran = false;
        QTimer::singleShot(0, this, [&] { ran = true; });
        QElapsedTimer c;
        c.start();
        Wait(0);
        QVERIFY(ran);
        QVERIFY(c.elapsed() < 50);
    }

    void plainWaitKeepsEventsFlowing()
    {
        int ticks = 0;
        QTimer t;
        connect(&t, &QTimer::timeout, this, [&] { ++ticks; });
        t.start(20);
        QElapsedTimer c;
        c.start();
        Wait(300);
        const qint64 e = c.elapsed();
        QVERIFY2(e >= 295 && e < 450, qPrintable(QString::number(e)));
        QVERIFY(ticks >= 8);
    }

    void nestedShorterWaitEndsBoth()
    {
        // A 100 ms wait nested 50 ms into a 400 ms wait: both end 100 ms after the nested one began.
        QElapsedTimer c;
        qint64 innerEnd = -1;
        QTimer::singleShot(50, this, [&] {
            Wait(100);
            innerEnd = c.elapsed();
        });
        c.start();
        Wait(400);
        const qint64 outerEnd = c.elapsed();
        QVERIFY2(innerEnd >= 145 && innerEnd < 260, qPrintable(QString::number(innerEnd)));
        QVERIFY2(outerEnd >= innerEnd && outerEnd < 300, qPrintable(QString::number(outerEnd)));
    }

    void nestedLongerWaitStretchesOuter()
    {
        QElapsedTimer c;
        QTimer::singleShot(30, this, [&] { Wait(200); });
        c.start();
        Wait(60);
        const qint64 e = c.elapsed();
        QVERIFY2(e >= 225 && e < 380, qPrintable(QString::number(e)));
    }

    void longerWaitOnAnotherThreadDoesNotStretch()
    {
        // A 200 ms wait here while another thread starts a 600 ms wait 30 ms into it: this one
        // still ends after its own 200 ms.
        QThread *other = QThread::create([] {
            QThread::msleep(30);
            Wait(600);
        });
        other->start();
        QElapsedTimer c;
        c.start();
        Wait(200);
        const qint64 e = c.elapsed();
        QVERIFY(other->wait(QarnTest::scaled(5000)));
        delete other;
        QVERIFY2(e >= 195 && e < 400, qPrintable(QString::number(e)));
    }
};

QTEST_GUILESS_MAIN(tst_Wait)
#include "tst_wait.moc"
