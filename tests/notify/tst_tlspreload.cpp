// The end of the program waits for the TLS library's loading a bounded time: a loading that does
// not end is left to the end of the process, and the end goes on. Its own process: the loading runs
// once per run.
#include "TestTime.h"
#include "TlsPreload.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>

namespace {
// Held by the loading, which outlives the test function when it is left.
QSemaphore released;
std::atomic<bool> loadingEnded{false};
} // namespace

class tst_TlsPreload : public QObject
{
    Q_OBJECT
private slots:
    void endLeavesALoadingThatHangs()
    {
        TlsPreload::start([] {
            released.tryAcquire(1, QarnTest::scaled(10000));
            loadingEnded = true;
        });
        QVERIFY(!TlsPreload::finish(QarnTest::scaled(200)));
        QVERIFY(!loadingEnded);
        // Left, not stopped: it ends on its own, and the end of the application has nothing more to
        // wait for.
        released.release();
        QTRY_VERIFY_WITH_TIMEOUT(loadingEnded, QarnTest::scaled(5000));
        QVERIFY(TlsPreload::finish());
    }
};

QTEST_GUILESS_MAIN(tst_TlsPreload)
#include "tst_tlspreload.moc"
