// The program's background work: a thread that the system will not make ends nothing (the work
// waits and runs once one is made); a piece runs away from the UI thread and its result comes back
// on the UI thread; every piece of a queue, burst after burst with quiet spells between, runs on a
// thread that lives as long as the program; a queue whose piece blocks holds back only its own
// pieces, is said once, and the threads stay bounded however many queues block; and at the end of
// the program the pieces to be finished run within a bounded wait, the others are dropped, a stuck
// one is left behind and what was left is reported.
#include "Background.h"
#include "TestTime.h"

#include <QElapsedTimer>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <system_error>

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
    // First, while the pool has no thread yet: the system refuses to make one (as it does when the
    // process is out of threads), and the work waits instead of ending the program; once threads
    // can be made again, it runs.
    void threadThatCannotBeMadeEndsNothing()
    {
        std::atomic<int> refused{0};
        Background::setThreadMakerForTests([&refused](std::function<void()>) {
            ++refused;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        });
        auto restore = qScopeGuard([] { Background::setThreadMakerForTests({}); });
        int result = 0;
        Background::run<int>(
            this, [] { return 7; }, [&result](int r) { result = r; });
        QVERIFY(refused > 0);
        QTest::qWait(QarnTest::scaled(300));
        QCOMPARE(result, 0);

        restore.dismiss();
        Background::setThreadMakerForTests({});
        QTRY_COMPARE_WITH_TIMEOUT(result, 7, QarnTest::scaled(10000));
    }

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

    // Sixteen queues whose pieces never end hold a thread each: a queue that answers gets a thread
    // of its own at once.
    void answeringQueueIsNotHeldByStuckOnes()
    {
        constexpr int Stuck = 16;
        std::promise<void> open;
        const std::shared_future<void> gate = open.get_future().share();
        auto openAtEnd = qScopeGuard([&open] { open.set_value(); });
        // Shared with the pieces, which end after this test once the gate opens.
        const auto running = std::make_shared<std::atomic<int>>(0);
        for (int q = 0; q < Stuck; ++q)
            Background::start(QStringLiteral("stuck beside %1").arg(q), [gate, running] {
                ++*running;
                gate.wait();
                --*running;
            });
        QTRY_COMPARE_WITH_TIMEOUT(running->load(), Stuck, QarnTest::scaled(10000));
        QTest::qWait(Background::StuckAfterMs + 100); // every one of them counts as stuck
        QElapsedTimer clock;
        clock.start();
        bool answered = false;
        Background::run<int>(
            this, QStringLiteral("answering beside"), [] { return 1; },
            [&answered](int) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, QarnTest::scaled(5000));
        QVERIFY2(clock.elapsed() < Background::StuckAfterMs, qPrintable(QString::number(clock.elapsed())));
    }

    // More queues block than the threads' bound (lowered here) allows: the threads stop at the
    // bound, the queues beyond wait with the rest (an answering queue too), each blocked queue is
    // said once however long it blocks, each queue that waits for a thread is said once with the
    // queues that hold the threads, and everything runs once the blocked pieces end.
    void threadsAreBoundedAndTheWaitIsSaidOnce()
    {
        constexpr int Bound = 24;
        constexpr int Blocked = Bound + 4;
        Background::setMaxThreadsForTests(Bound);
        QStringList told;
        QMap<QString, QStringList> waited; // queue -> the holders named
        int waitsTold = 0;
        Background::setStuckReporter([&told](const QString &queue) { told << queue; });
        Background::setWaitReporter([&waited, &waitsTold](const QString &queue, const QStringList &holders) {
            ++waitsTold;
            waited[queue] = holders;
        });
        const auto restore = qScopeGuard([] {
            Background::setStuckReporter({});
            Background::setWaitReporter({});
            Background::setMaxThreadsForTests(0);
        });
        std::promise<void> open;
        const std::shared_future<void> gate = open.get_future().share();
        auto openAtEnd = qScopeGuard([&open] { open.set_value(); });
        std::atomic<int> running{0};
        std::atomic<int> mostRunning{0};
        int done = 0;
        for (int q = 0; q < Blocked; ++q)
            Background::run<int>(
                this, QStringLiteral("bounded %1").arg(q, 2, 10, QLatin1Char('0')),
                [gate, &running, &mostRunning] {
                    const int now = ++running;
                    for (int seen = mostRunning; now > seen && !mostRunning.compare_exchange_weak(seen, now);)
                        ;
                    gate.wait();
                    --running;
                    return 0;
                },
                [&done](int) { ++done; });
        QTRY_COMPARE_WITH_TIMEOUT(running.load(), Bound, QarnTest::scaled(30000));
        bool answered = false;
        Background::run<int>(
            this, QStringLiteral("bounded answering"), [] { return 1; },
            [&answered](int) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(waited.contains(QStringLiteral("bounded answering")),
                                 QarnTest::scaled(10000));
        QTest::qWait(QarnTest::scaled(2500));
        QCOMPARE(mostRunning.load(), Bound);
        QVERIFY(!answered); // no thread for it: it waits
        told.sort();
        QCOMPARE(told.size(), Bound);
        QCOMPARE(QSet<QString>(told.begin(), told.end()).size(), told.size());
        // The answering queue and the blocked queues beyond the bound waited, each said once, with
        // the queues that hold the threads.
        QCOMPARE(waited.size(), Blocked - Bound + 1);
        QCOMPARE(waitsTold, waited.size());
        QCOMPARE(waited.value(QStringLiteral("bounded answering")), told);

        openAtEnd.dismiss();
        open.set_value();
        QTRY_COMPARE_WITH_TIMEOUT(done, Blocked, QarnTest::scaled(30000));
        QTRY_VERIFY_WITH_TIMEOUT(answered, QarnTest::scaled(10000));
        QCOMPARE(told.size(), Bound);
        QCOMPARE(waitsTold, Blocked - Bound + 1);
    }

    // The end of the program (here called directly, so it is the last case): the pieces to be
    // finished run on an answering queue within the bounded wait, the other queued pieces are
    // dropped, the running stuck one is left behind with what waits behind it, later work is
    // refused, no result is handed back any more, and the end's reports run once, after the wait.
    void endFinishesWhatItCanAndLeavesAStuckPiece()
    {
        std::promise<void> open;
        const std::shared_future<void> gate = open.get_future().share();
        std::atomic<bool> droppedRan{false};
        std::atomic<bool> finishedBehindStuck{false};
        std::atomic<bool> stuckEnded{false};
        std::atomic<int> finished{0};
        bool handedBack = false;
        std::atomic<bool> running{false};
        Background::start(QStringLiteral("stuck"), [gate, &running, &stuckEnded] {
            running = true;
            gate.wait();
            stuckEnded = true;
        });
        Background::start(QStringLiteral("stuck"), [&droppedRan] { droppedRan = true; });
        Background::start(
            QStringLiteral("stuck"), [&finishedBehindStuck] { finishedBehindStuck = true; },
            Background::AtEnd::Finish);
        // An answering queue, slow enough that its pieces are still queued when the end comes.
        Background::start(QStringLiteral("answering"), [] { QThread::msleep(100); });
        for (int i = 0; i < 3; ++i)
            Background::start(
                QStringLiteral("answering"), [&finished] { ++finished; }, Background::AtEnd::Finish);
        Background::start(QStringLiteral("answering"), [&droppedRan] { droppedRan = true; });
        QTRY_VERIFY_WITH_TIMEOUT(running.load(), QarnTest::scaled(5000));
        QVERIFY(!Background::ending());
        const Background::Return back(this);
        int reports = 0;
        int finishedAtReport = -1;
        Background::whenEnded([&] {
            ++reports;
            finishedAtReport = finished;
        });

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!Background::shutDown(300)); // the stuck piece did not end in time
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= 250 && waited < 10000, qPrintable(QString::number(waited)));
        QCOMPARE(finished.load(), 3);
        QCOMPARE(reports, 1);
        QCOMPARE(finishedAtReport, 3);
        QVERIFY(!Background::start(QStringLiteral("later"), [&droppedRan] { droppedRan = true; }));
        back.post([&handedBack] { handedBack = true; });

        open.set_value(); // the stuck call returns after the end: its queue's next pieces stay dropped
        QTRY_VERIFY_WITH_TIMEOUT(stuckEnded.load(), QarnTest::scaled(5000));
        QTest::qWait(200);
        QVERIFY(!droppedRan);
        QVERIFY(!finishedBehindStuck);
        QVERIFY(!handedBack);
        Background::shutDown(300); // a second call changes nothing
        QCOMPARE(reports, 1);
    }
};

QTEST_GUILESS_MAIN(tst_background)
#include "tst_background.moc"
