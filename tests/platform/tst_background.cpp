// The program's background work: a piece runs away from the UI thread and its result comes back on
// the UI thread; every piece of a queue, burst after burst with quiet spells between, runs on a
// thread that lives as long as the program; a queue whose piece blocks holds back only its own
// pieces; and at the end of the program queued pieces are dropped and a stuck one is left behind
// after a bounded wait.
#include "Background.h"
#include "TestTime.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <future>

#include <sys/syscall.h>
#include <unistd.h>

namespace {
// The kernel's number of the calling thread: unlike a thread object's address, not reused by the
// next thread that starts.
qint64 threadNumber()
{
    return qint64(::syscall(SYS_gettid));
}
} // namespace

class tst_background : public QObject
{
    Q_OBJECT

private slots:
    void resultComesBackOnTheUiThread()
    {
        qint64 workedOn = 0;
        QThread *doneOn = nullptr;
        int result = 0;
        Background::run<int>(
            this,
            [&workedOn] {
                workedOn = threadNumber();
                return 42;
            },
            [&](int r) {
                result = r;
                doneOn = QThread::currentThread();
            });
        QTRY_COMPARE_WITH_TIMEOUT(result, 42, QarnTest::scaled(5000));
        QCOMPARE(doneOn, QThread::currentThread());
        QVERIFY(workedOn != threadNumber());
    }

    // Three bursts of eight pieces with a quiet spell after each: threads that came for a burst and
    // went after it would each start with heap of their own.
    void everyPieceRunsOnOneLastingThread()
    {
        // Idle threads of the shared pool go at once: work sent there would change threads.
        QThreadPool::globalInstance()->setExpiryTimeout(1);
        QSet<qint64> threads;
        for (int burst = 0; burst < 3; ++burst) {
            int done = 0;
            for (int i = 0; i < 8; ++i)
                Background::run<qint64>(
                    this, [] { return threadNumber(); },
                    [&](qint64 id) {
                        threads.insert(id);
                        ++done;
                    });
            QTRY_COMPARE_WITH_TIMEOUT(done, 8, QarnTest::scaled(5000));
            QTest::qWait(100);
        }
        QCOMPARE(threads.size(), 1);
    }

    // A piece that blocks (a folder that stopped answering) holds the later pieces of its own queue,
    // in order, and nothing of the other queues, however many of them block at once.
    void blockedQueueHoldsOnlyItsOwnPieces()
    {
        constexpr int Blocked = 6; // more than the threads that run side by side when none is stuck
        std::promise<void> open;
        const std::shared_future<void> gate = open.get_future().share();
        QStringList done;
        for (int q = 0; q < Blocked; ++q) {
            const QString queue = QStringLiteral("stuck %1").arg(q);
            Background::start(queue, [gate] { gate.wait(); });
            for (int i = 0; i < 3; ++i)
                Background::run<QString>(
                    this, queue, [queue, i] { return queue + QStringLiteral(" #%1").arg(i); },
                    [&done](const QString &piece) { done << piece; });
        }
        Background::run<QString>(
            this, QStringLiteral("answering"), [] { return QStringLiteral("answering"); },
            [&done](const QString &piece) { done << piece; });
        QTRY_VERIFY_WITH_TIMEOUT(done.contains(QStringLiteral("answering")), QarnTest::scaled(20000));
        QCOMPARE(done, QStringList{"answering"});

        open.set_value();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1 + Blocked * 3, QarnTest::scaled(20000));
        for (int q = 0; q < Blocked; ++q) {
            const QStringList own = done.filter(QStringLiteral("stuck %1 #").arg(q));
            QCOMPARE(own,
                     (QStringList{QStringLiteral("stuck %1 #0").arg(q), QStringLiteral("stuck %1 #1").arg(q),
                                  QStringLiteral("stuck %1 #2").arg(q)}));
        }
    }

    // The end of the program (here called directly, so it is the last case): the pieces still
    // queued are dropped, the running one gets the bounded wait and is then left behind, later work
    // is refused, and no result is handed back any more.
    void endDropsQueuedPiecesAndLeavesAStuckOne()
    {
        std::promise<void> open;
        const std::shared_future<void> gate = open.get_future().share();
        std::atomic<bool> queuedRan{false};
        std::atomic<bool> stuckEnded{false};
        bool handedBack = false;
        std::atomic<bool> running{false};
        Background::start(QStringLiteral("stuck"), [gate, &running, &stuckEnded] {
            running = true;
            gate.wait();
            stuckEnded = true;
        });
        Background::start(QStringLiteral("stuck"), [&queuedRan] { queuedRan = true; });
        QTRY_VERIFY_WITH_TIMEOUT(running.load(), QarnTest::scaled(5000));
        const Background::Return back(this);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!Background::shutDown(300)); // the stuck piece did not end in time
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= 250 && waited < 10000, qPrintable(QString::number(waited)));
        QVERIFY(!Background::start(QStringLiteral("later"), [&queuedRan] { queuedRan = true; }));
        back.post([&handedBack] { handedBack = true; });

        open.set_value(); // the stuck call returns after the end: its queue's next piece stays dropped
        QTRY_VERIFY_WITH_TIMEOUT(stuckEnded.load(), QarnTest::scaled(5000));
        QTest::qWait(200);
        QVERIFY(!queuedRan);
        QVERIFY(!handedBack);
    }
};

QTEST_GUILESS_MAIN(tst_background)
#include "tst_background.moc"
