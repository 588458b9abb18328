// The request object on a thread of its own, in process, against a real peer on 127.0.0.1: the
// request targets, the busy refusal, the time-out on the wrapping millisecond count, lTimeOut 0,
// the answer whatever the HTTP status, the release of a working object, and objects that share one
// thread keeping their own time.
#include "HttpFixture.h"
#include "TestTime.h"
#include "TickCount.h"
#include "clsMain.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace {

struct Event
{
    bool download = false;
    QString host;
    qint32 port = 0;
    QString file;
    QString request;
    QByteArray raw;
    quint32 tag = 0;
    qint64 at = 0; // ms since the test's clock started
};

// Runs functions on a thread, in the order given. A function and what it captures cross to the
// thread under a std::mutex, and run() waits on the same mutex for its end, so a race checker sees
// them ordered; the queued call that wakes the thread carries nothing.
class ThreadCalls : public QObject
{
    Q_OBJECT
public:
    explicit ThreadCalls(QThread *thread) { moveToThread(thread); }
    // Destroyed on the test's thread once the other thread has ended. That end is waited for
    // inside Qt, out of a race checker's sight, so the queue goes under the mutex that the thread
    // took for its last use of it: what the thread did up to there is ordered before the queue's
    // destruction and before the test's next use of the same memory.
    ~ThreadCalls() override
    {
        const std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    // Returns at once; the function runs once the thread's event loop takes it.
    void post(std::function<void()> f)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(f));
        }
        QMetaObject::invokeMethod(this, "runCalls", Qt::QueuedConnection);
    }
    // Returns once the function has run.
    void run(const std::function<void()> &f)
    {
        bool done = false;
        post([&] {
            f();
            const std::lock_guard lock(m_mutex);
            done = true;
            m_ran.notify_all();
        });
        std::unique_lock lock(m_mutex);
        m_ran.wait(lock, [&] { return done; });
    }

private:
    Q_INVOKABLE void runCalls()
    {
        std::deque<std::function<void()>> calls;
        {
            const std::lock_guard lock(m_mutex);
            calls.swap(m_calls);
        }
        for (const auto &f : calls)
            f();
    }

    std::mutex m_mutex;
    std::condition_variable m_ran;
    std::deque<std::function<void()>> m_calls;
};

// One clsMain on its own thread, with its events recorded on the test's thread.
class ObjectOnThread : public QObject
{
public:
    explicit ObjectOnThread(QElapsedTimer &clock) : m_clock(clock)
    {
        object = new clsMain;
        object->moveToThread(&thread);
        // The object alone on its thread: the thread ends once the object is let go.
        connect(object, &clsMain::released, &thread, &QThread::quit, Qt::DirectConnection);
        connect(&thread, &QThread::finished, object, &QObject::deleteLater);
        connect(
            object, &clsMain::DownloadComplete, this,
            [this](const QString &h, qint32 p, const QString &f, const QByteArray &raw, quint32 tag) {
                events.append({true, h, p, f, QString(), raw, tag, m_clock.elapsed()});
            },
            Qt::QueuedConnection);
        connect(
            object, &clsMain::RequestComplete, this,
            [this](const QString &h, qint32 p, const QString &f, const QString &r, const QByteArray &raw,
                   quint32 tag) {
                events.append({false, h, p, f, r, raw, tag, m_clock.elapsed()});
            },
            Qt::QueuedConnection);
        thread.start();
    }
    ~ObjectOnThread() override
    {
        release();
        thread.wait(QarnTest::scaled(10000));
    }

    bool download(const QString &file, int port, qint32 timeOut, quint32 tag = 0)
    {
        bool ok = false;
        calls.run(
            [&] { ok = object->HTTPReq_DOWNLOAD(QStringLiteral("127.0.0.1"), port, file, timeOut, tag); });
        return ok;
    }
    bool get(const QString &file, const QString &request, int port, qint32 timeOut, quint32 tag = 0)
    {
        bool ok = false;
        calls.run([&] {
            ok = object->HTTPReq_GET(QStringLiteral("127.0.0.1"), port, file, request, timeOut, tag);
        });
        return ok;
    }
    void release()
    {
        if (!thread.isFinished())
            calls.post([o = object] { o->release(); });
    }

    QThread thread;
    ThreadCalls calls{&thread};
    clsMain *object = nullptr;
    QList<Event> events;

private:
    QElapsedTimer &m_clock;
};

// The time stamp of a target: 14 digits of local time, close to now.
bool freshStamp(const QString &digits)
{
    const QDateTime stamp = QDateTime::fromString(digits, QStringLiteral("yyyyMMddHHmmss"));
    return stamp.isValid() && qAbs(stamp.secsTo(QDateTime::currentDateTime())) <= 5;
}

} // namespace

class tst_clsMain : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void targets_data();
    void targets();
    void busyRefusesEveryCall();
    void timeOutOnWrappingCount_data();
    void timeOutOnWrappingCount();
    void timeOutZero_data();
    void timeOutZero();
    void answerWhateverStatus_data();
    void answerWhateverStatus();
    void releaseWhileWorking();
    void objectsSharingAThreadKeepTheirOwnTime();

private:
    QTemporaryDir m_home;
    HttpFixture m_fixture;
    QElapsedTimer m_clock;
};

void tst_clsMain::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_home.path().toUtf8());
    QVERIFY(m_fixture.listen());
}

void tst_clsMain::init()
{
    m_fixture.clear();
    m_fixture.setAnswer(HttpFixture::normal("answer"));
    m_clock.start();
}

void tst_clsMain::cleanup()
{
    SetTickCountOffset(0);
}

void tst_clsMain::targets_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("page") << true << "setdata.htm" << QString() << R"(^/setdata\.htm&timestamp=(\d{14})$)";
    QTest::newRow("command") << false << "get.spi"
                             << "pwstat_sp=p"
                             << R"(^/get\.spi\?pwstat_sp=p&timestamp=(\d{14})$)";
    QTest::newRow("alarm sequence")
        << false << "get.spi"
        << "pw_sp=x&newdata_sp=@A{|}^`@@&param_sp=0&cmd3_sp=0"
        << R"(^/get\.spi\?pw_sp=x&newdata_sp=@A\{\|\}\^`@@&param_sp=0&cmd3_sp=0&timestamp=(\d{14})$)";
    QTest::newRow("label with space")
        << false << "get.spi"
        << "newdata_sp=Tank 1&cmd2_sp=l&param_sp=0"
        << R"(^/get\.spi\?newdata_sp=Tank%201&cmd2_sp=l&param_sp=0&timestamp=(\d{14})$)";
}

void tst_clsMain::targets()
{
    QFETCH(bool, download);
    QFETCH(QString, file);
    QFETCH(QString, request);
    QFETCH(QString, pattern);

    ObjectOnThread o(m_clock);
    QVERIFY(download ? o.download(file, m_fixture.port(), QarnTest::scaled(5000), 7)
                     : o.get(file, request, m_fixture.port(), QarnTest::scaled(5000), 7));
    QTRY_COMPARE_WITH_TIMEOUT(o.events.size(), 1, QarnTest::scaled(5000));

    QCOMPARE(m_fixture.targets().size(), 1);
    const QRegularExpressionMatch match =
        QRegularExpression(pattern).match(QString::fromLatin1(m_fixture.targets().first()));
    QVERIFY2(match.hasMatch(), m_fixture.targets().first().constData());
    QVERIFY(freshStamp(match.captured(1)));

    const Event &e = o.events.first();
    QCOMPARE(e.download, download);
    QCOMPARE(e.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(e.port, qint32(m_fixture.port()));
    QCOMPARE(e.file, file);
    QCOMPARE(e.request, request);
    QCOMPARE(e.raw, QByteArray("answer"));
    QCOMPARE(e.tag, 7u);
}

void tst_clsMain::busyRefusesEveryCall()
{
    m_fixture.setAnswer({HttpFixture::Mode::Never});
    ObjectOnThread o(m_clock);
    bool first = false, second = true, third = true;
    // All three calls before the worker has started: the window between acceptance and the start
    // of the worker is closed as well.
    const int port = m_fixture.port();
    o.calls.run([&] {
        first = o.object->HTTPReq_DOWNLOAD("127.0.0.1", port, "vardata.htm", 400, 1);
        second = o.object->HTTPReq_GET("127.0.0.1", port, "get.spi", "pwstat_sp=p", 400, 2);
        third = o.object->HTTPReq_DOWNLOAD("127.0.0.1", port, "lbldata.htm", 400, 3);
    });
    QVERIFY(first);
    QVERIFY(!second);
    QVERIFY(!third);
    // And while the worker runs.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.requestLines().size(), 1, QarnTest::scaled(2000));
    QVERIFY(!o.get("get.spi", "pwstat_sp=p", m_fixture.port(), 400, 4));
    QVERIFY(!o.download("lbldata.htm", m_fixture.port(), 400, 5));

    QTRY_COMPARE_WITH_TIMEOUT(o.events.size(), 1, QarnTest::scaled(3000));
    QTest::qWait(200);
    QCOMPARE(o.events.size(), 1);
    QCOMPARE(o.events.first().file, QStringLiteral("vardata.htm"));
    QCOMPARE(o.events.first().tag, 1u);
    QCOMPARE(m_fixture.requestLines().size(), 1);

    // Idle again: the next call is taken.
    m_fixture.setAnswer(HttpFixture::normal("again"));
    QVERIFY(o.get("get.spi", "pwstat_sp=p", m_fixture.port(), QarnTest::scaled(2000), 6));
    QTRY_COMPARE_WITH_TIMEOUT(o.events.size(), 2, QarnTest::scaled(3000));
    QCOMPARE(o.events.last().raw, QByteArray("again"));
}

void tst_clsMain::timeOutOnWrappingCount_data()
{
    QTest::addColumn<quint32>("startCount");
    QTest::newRow("ordinary") << quint32(1000000);
    QTest::newRow("just before 2^31") << quint32(0x80000000u - 100);
    QTest::newRow("just before 2^32") << quint32(0xFFFFFFFFu - 100);
}

void tst_clsMain::timeOutOnWrappingCount()
{
    QFETCH(quint32, startCount);
    SetTickCountOffset(0);
    SetTickCountOffset(startCount - TickCount());

    m_fixture.setAnswer({HttpFixture::Mode::Never});
    ObjectOnThread o(m_clock);
    const qint64 called = m_clock.elapsed();
    QVERIFY(o.download("vardata.htm", m_fixture.port(), 300));
    QTRY_COMPARE_WITH_TIMEOUT(o.events.size(), 1, QarnTest::scaled(3000));
    const qint64 took = o.events.first().at - called;
    QVERIFY2(took >= 300 && took < 300 + QarnTest::scaled(300), qPrintable(QString::number(took)));
    QCOMPARE(o.events.first().raw, QByteArray());
    QTest::qWait(300);
    QCOMPARE(o.events.size(), 1);
}

void tst_clsMain::timeOutZero_data()
{
    QTest::addColumn<qint32>("timeOut");
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -1;
}

void tst_clsMain::timeOutZero()
{
    QFETCH(qint32, timeOut);
    m_fixture.setAnswer({HttpFixture::Mode::Late, "late", QarnTest::scaled(400)});
    ObjectOnThread o(m_clock);
    const qint64 called = m_clock.elapsed();
    QVERIFY(o.get("get.spi", "pwstat_sp=p", m_fixture.port(), timeOut));
    QTRY_COMPARE_WITH_TIMEOUT(o.events.size(), 1, QarnTest::scaled(3000));
    QVERIFY(o.events.first().at - called < QarnTest::scaled(300));
    QCOMPARE(o.events.first().raw, QByteArray());
    QTest::qWait(300);
    QCOMPARE(o.events.size(), 1);
}

void tst_clsMain::answerWhateverStatus_data()
{
    QTest::addColumn<HttpFixture::Answer>("answer");
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("404 with body") << HttpFixture::Answer{HttpFixture::Mode::NotFound, "no such page"}
                                   << QByteArray("no such page");
    QTest::newRow("empty body") << HttpFixture::Answer{HttpFixture::Mode::Empty} << QByteArray();
    QTest::newRow("closed at once") << HttpFixture::Answer{HttpFixture::Mode::Close} << QByteArray();
}

void tst_clsMain::answerWhateverStatus()
{
    QFETCH(HttpFixture::Answer, answer);
    QFETCH(QByteArray, raw);
    m_fixture.setAnswer(answer);
    ObjectOnThread o(m_clock);
    QVERIFY(o.download("alarmdata.htm", m_fixture.port(), QarnTest::scaled(5000)));
    QTRY_COMPARE_WITH_TIMEOUT(o.events.size(), 1, QarnTest::scaled(3000));
    // Well before the time-out: the ended exchange is noticed, not waited out.
    QVERIFY(o.events.first().at < QarnTest::scaled(2000));
    QCOMPARE(o.events.first().raw, raw);
}

void tst_clsMain::releaseWhileWorking()
{
    m_fixture.setAnswer({HttpFixture::Mode::Never});
    ObjectOnThread o(m_clock);
    QVERIFY(o.download("vardata.htm", m_fixture.port(), 300));
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.requestLines().size(), 1, QarnTest::scaled(2000));
    o.release();
    QTest::qWait(100);
    QVERIFY(o.thread.isRunning()); // the worker finishes its loop first
    QVERIFY(o.thread.wait(QarnTest::scaled(3000)));
    QTRY_COMPARE_WITH_TIMEOUT(o.events.size(), 1, QarnTest::scaled(1000));
    QCOMPARE(o.events.first().raw, QByteArray());
}

void tst_clsMain::objectsSharingAThreadKeepTheirOwnTime()
{
    // Three objects on one thread, started in this order: a silent peer with a short time-out, a
    // silent peer with a long one, and a peer that answers late. An exchange that held its thread
    // until it ended would make the first wait for the second, and the third for both.
    m_fixture.setResponder([](const QByteArray &target) {
        return target.startsWith("/late") ? HttpFixture::Answer{HttpFixture::Mode::Late, "late", 100}
                                          : HttpFixture::Answer{HttpFixture::Mode::Never};
    });
    struct Call
    {
        QString file;
        qint32 timeOut;
        qint64 minAt; // when its completion may come at the earliest, and before when at the latest
        qint64 maxAt;
        QByteArray raw;
    };
    // The figures stretch together on a slow build or a busy machine: the short call and the late
    // answer still end before the long call's time-out.
    using QarnTest::scaled;
    const QList<Call> calls = {{"short.htm", scaled(300), scaled(300), scaled(900), {}},
                               {"long.htm", scaled(1500), scaled(1500), scaled(2500), {}},
                               {"late.htm", scaled(5000), 100, scaled(900), "late"}};

    QThread thread;
    ThreadCalls threadCalls(&thread);
    QList<clsMain *> objects;
    QList<qint64> at(calls.size(), -1);
    QList<QByteArray> raw(calls.size());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        auto *object = new clsMain;
        object->moveToThread(&thread);
        connect(&thread, &QThread::finished, object, &QObject::deleteLater);
        connect(
            object, &clsMain::DownloadComplete, this,
            [&, i](const QString &, qint32, const QString &, const QByteArray &body, quint32) {
                at[i] = m_clock.elapsed();
                raw[i] = body;
            },
            Qt::QueuedConnection);
        objects.append(object);
    }
    thread.start();
    const qint64 called = m_clock.elapsed();
    const int port = m_fixture.port();
    threadCalls.run([&] {
        for (qsizetype i = 0; i < calls.size(); ++i)
            objects[i]->HTTPReq_DOWNLOAD(QStringLiteral("127.0.0.1"), port, calls[i].file, calls[i].timeOut);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!at.contains(-1), QarnTest::scaled(5000));
    thread.quit();
    QVERIFY(thread.wait(QarnTest::scaled(3000)));

    QCOMPARE(m_fixture.requestLines().size(), calls.size());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const qint64 took = at[i] - called;
        QVERIFY2(took >= calls[i].minAt && took < calls[i].maxAt,
                 qPrintable(calls[i].file + QStringLiteral(": %1 ms").arg(took)));
        QCOMPARE(raw[i], calls[i].raw);
    }
}

QTEST_GUILESS_MAIN(tst_clsMain)
#include "tst_clsMain.moc"
