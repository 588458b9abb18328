// The program's background work: a piece runs away from the UI thread and its result comes back on
// the UI thread; and every piece, burst after burst with quiet spells between, runs on the one
// thread that lives as long as the program.
#include "Background.h"

#include <QSet>
#include <QTest>
#include <QThread>
#include <QThreadPool>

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
        QTRY_COMPARE(result, 42);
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
            QTRY_COMPARE(done, 8);
            QTest::qWait(100);
        }
        QCOMPARE(threads.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_background)
#include "tst_background.moc"
