// The software logs as the whole program meets a log that cannot be written without waiting: a
// site whose log file is a FIFO that nothing ever reads takes no entry and holds up nothing (the
// other sites are polled from simulated units through the real request server, the main window
// handles its events throughout, and the event list names the refused path once); the program
// ends soon after its event loop even while a background piece blocks and others wait behind it;
// and at the end the entries taken for a folder that answers are written, while those a folder
// that never answers holds are counted in the error log.
#include "AppTestSupport.h"
#include "Background.h"
#include "RequestLink.h"
#include "SoftwareLogCycle.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "WinTimer.h"
#include "modLifecycle.h"
#include "modSoftwareLog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the FIFO for reading if the test has not ended by then, and drains it: a UI thread held in
// a write that waits for a reader is let go, so that the test can tell what happened.
class Rescue
{
public:
    Rescue(const QByteArray &fifo, int afterMs)
        : m_thread([this, fifo, afterMs] {
              QElapsedTimer clock;
              clock.start();
              while (!m_stop && clock.elapsed() < afterMs)
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (m_stop)
                  return;
              m_needed = true;
              const int fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
              char buffer[4096];
              while (!m_stop && fd >= 0) {
                  pollfd p{fd, POLLIN, 0};
                  if (::poll(&p, 1, 20) > 0 && ::read(fd, buffer, sizeof buffer) <= 0)
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              if (fd >= 0)
                  ::close(fd);
          })
    {}
    ~Rescue() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool needed() const { return m_needed; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_needed{false};
    std::thread m_thread;
};

// The program's parts, a piece that blocks for good on the background queue (it waits for a
// writer of a FIFO that no one opens) and 20 pieces of 100 ms queued behind it; the event loop
// ends at once. Prints as the loop ends, then leaves main.
int runBlockedAtExit(int argc, char *argv[], const QByteArray &fifo)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    program.startParts();
    std::atomic<bool> blocked{false};
    Background::start([fifo, &blocked] {
        blocked = true;
        const int fd = ::open(fifo.constData(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
    });
    for (int i = 0; i < 20; ++i)
        Background::run<int>(
            &app,
            [] {
                QThread::msleep(100);
                return 0;
            },
            [](int) {});
    QTimer::singleShot(0, &app, [&app, &blocked] {
        while (!blocked)
            QThread::msleep(5);
        std::printf("event loop ends\n");
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}
// The program's parts and one site whose HTML log lives in folder, behind a piece on the folder's
// queue that answers after 500 ms, or never (it waits for a writer of a FIFO that no one opens).
// Three Log Now entries are taken (one goes to the folder, two wait for their tick); the sites are
// let go as the main window's close does, and the event loop ends at once. Prints the error log's
// path first.
int runLogsAtEnd(int argc, char *argv[], const QString &folder, bool answers)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    program.startParts();
    InstallSiteMonitor();
    std::printf("error log: %s\n", qPrintable(ErrorLogFile()));
    std::fflush(stdout);
    SiteState *site = ProgramSiteTable().appendSite();
    site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
    site->Record()->Logging.LogFile = folder + QStringLiteral("/end.html");
    SetDefaultLogFormat(site, 2);
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/nobody writes"));
    Background::start(LogQueue(site->Record()->Logging.LogFile), [answers, fifo] {
        if (answers) {
            QThread::msleep(500);
            return;
        }
        const int fd = ::open(fifo.constData(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
    });
    QTimer::singleShot(0, &app, [&app, site] {
        for (int i = 0; i < 3; ++i)
            SoftwareLogCycle::of(site)->cmdLogNow_Click();
        ProgramSiteTable().discardSites();
        app.quit();
    });
    return app.exec();
}
} // namespace

class tst_StalledLog : public QObject
{
    Q_OBJECT
    MainFixture fx;
    MessageBoxRecorder boxes;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("The request server QarnThreadCOM is not built in this tree.");
        SetRequestServerPath(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM"));
        boxes.install();
    }
    void cleanupTestCase() { MessageBoxRecorder::uninstall(); }
    void init()
    {
        fx.setUp();
        fx.main->show();
        fx.main->Form_Load();
        fx.main->tmrDownload->setInterval(200);
    }
    void cleanup() { fx.tearDown(); }

    // One site's log is a FIFO that nothing reads: its entries are refused at once, and one line
    // of the event list names the site and the path; meanwhile the other sites are polled and take
    // their entries, and the main window handles its events without a gap.
    void fifoLogHoldsUpNothing()
    {
        constexpr int Units = 3;
        constexpr int Entries = 5;
        std::vector<std::unique_ptr<UnitSim>> sims;
        QStringList keys;
        for (int i = 0; i < Units; ++i) {
            sims.push_back(std::make_unique<UnitSim>());
            QVERIFY(sims.back()->start());
            sims.back()->setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
            keys << QStringLiteral("127.0.0.1:%1").arg(sims.back()->port());
            CreateLocation(QStringLiteral("127.0.0.1"), QString::number(sims.back()->port()),
                           QStringLiteral("adm"));
        }
        for (const QString &key : std::as_const(keys))
            QTRY_COMPARE_WITH_TIMEOUT(LineStatus(FindSiteLine(key)), QStringLiteral("Logged in as Admin"),
                                      QarnTest::scaled(30000));

        const QString fifo = Options().DataFolder() + QStringLiteral("/never read.html");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const auto removeFifo = qScopeGuard([fifo] { QFile::remove(fifo); });
        LocationAt(Host2Index(keys[0]))->Logging.LogFile = fifo;
        Rescue rescue(QFile::encodeName(fifo), 30000);

        // The main window's events: a timer on the window, its longest gap between two ticks.
        QTimer probe(fx.main);
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        connect(&probe, &QTimer::timeout, this,
                [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        probe.start(10);

        QList<qsizetype> polledBefore;
        for (int i = 1; i < Units; ++i)
            polledBefore << sims[size_t(i)]->requests().size();
        for (int e = 0; e < Entries; ++e) {
            for (const QString &key : std::as_const(keys))
                SoftwareLogCycle::of(MeterAt(Host2Index(key)))->cmdLogNow_Click();
            QTest::qWait(100);
        }
        for (int i = 1; i < Units; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(sims[size_t(i)]->requests().size() >= polledBefore[i - 1] + 3,
                                     QarnTest::scaled(30000));
        for (const QString &key : std::as_const(keys))
            QTRY_VERIFY_WITH_TIMEOUT(!SoftwareLogCycle::of(MeterAt(Host2Index(key)))->isTicking(),
                                     QarnTest::scaled(30000));
        probe.stop();
        const bool rescued = rescue.needed();
        // A program that was held up is let go here, before anything else is looked at.
        LocationAt(Host2Index(keys[0]))->Logging.LogFile =
            Options().DataFolder() + QStringLiteral("/moved.html");
        rescue.stop();

        qInfo("the main window's longest gap between two events: %lld ms", longestGap);
        QVERIFY2(!rescued, "the UI thread waited for a reader of the FIFO");
        QVERIFY2(longestGap < 5000,
                 qPrintable(QStringLiteral("the main window stood still for %1 ms").arg(longestGap)));
        const QString refused = keys[0] + QStringLiteral(" | The software log \"") + fifo +
                                QStringLiteral("\" could not be written (it is not an ordinary file); its "
                                               "entries are lost until it can be written again.");
        QCOMPARE(fx.eventMessages().count(refused), 1);
        for (int i = 1; i < Units; ++i) {
            const QString log = LocationAt(Host2Index(keys[i]))->Logging.LogFile;
            QCOMPARE(int(readAll(log).count("<tr><td>")), Entries + 1); // the column titles and the entries
        }
    }

    // A background piece that blocks for good, with others queued behind it: the program ends
    // within the bounded wait after its event loop, dropping the queued pieces, instead of
    // waiting for them all and for a piece that never ends.
    void programEndsWhileABackgroundPieceBlocks()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("nobody writes"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QProcess program;
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--blocked-at-exit"), fifo});
        QVERIFY(program.waitForStarted());
        QByteArray said;
        while (!said.contains("event loop ends") && program.waitForReadyRead(QarnTest::scaled(60000)))
            said += program.readAllStandardOutput();
        QVERIFY2(said.contains("event loop ends"), said.constData());
        QElapsedTimer sinceLoop;
        sinceLoop.start();
        const bool ended = program.waitForFinished(QarnTest::scaled(10000));
        const qint64 lived = sinceLoop.elapsed();
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "the program was still there 10 s after its event loop ended");
        qInfo("the program ended %lld ms after its event loop was told to end", lived);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    }

    // The end right after three entries were taken for a folder: one that answers has them all
    // written, and the program ends soon after; one that never answers holds them, and the error
    // log names how many entries of which log were lost.
    void entriesAtTheEnd_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("folder answers") << true;
        QTest::newRow("folder never answers") << false;
    }
    void entriesAtTheEnd()
    {
        QFETCH(bool, answers);
        QTemporaryDir dir;
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("nobody writes"))).constData(),
                         0600) == 0);
        const QString log = dir.filePath(QStringLiteral("end.html"));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *d : {"data", "config", "runtime"})
            QVERIFY(QDir().mkpath(dir.filePath(QLatin1String(d))));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("HOME"), dir.path());
        program.setProcessEnvironment(env);
        program.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--logs-at-end"), dir.path(), answers ? QStringLiteral("answers") : QString()});
        QVERIFY(program.waitForStarted());
        const bool ended = program.waitForFinished(QarnTest::scaled(20000));
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "the program was still there 20 s after it started");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        const QByteArray said = program.readAllStandardOutput();
        const qsizetype at = said.indexOf("error log: ");
        QVERIFY2(at >= 0, said.constData());
        const QString errorLog = QString::fromLocal8Bit(said.mid(at + 11).split('\n').first());
        const QString lost =
            QStringLiteral("3 software-log entries for \"") + log +
            QStringLiteral("\" could not be written before the program ended (its folder did "
                           "not answer); they are lost.");
        if (answers) {
            const QList<QByteArray> lines = readAll(log).split('\n');
            QCOMPARE(lines.size(), 5); // the header, three entries and the empty rest
            QVERIFY(lines[0].startsWith("<html><head>"));
            for (int i = 1; i <= 3; ++i)
                QVERIFY(lines[i].startsWith("<tr><td>"));
            QVERIFY(!QString::fromLatin1(readAll(errorLog)).contains(log));
        } else {
            QVERIFY(!QFile::exists(log));
            QVERIFY2(QString::fromLatin1(readAll(errorLog)).contains(lost), readAll(errorLog).constData());
        }
    }

    // A log folder whose file operation does not end is said once in the event list, however long
    // it holds its queue.
    void stuckFolderIsSaidOnce()
    {
        Program program;
        program.startParts();
        std::promise<void> answer;
        const auto answerAtEnd = qScopeGuard([&answer] { answer.set_value(); });
        const QString queue = LogQueue(Options().DataFolder() + QStringLiteral("/stuck/s.rtf"));
        Background::start(queue, [gate = answer.get_future().share()] { gate.wait(); });
        const QString said = Options().AppTitle() + QStringLiteral(" | Waiting for ") + queue +
                             QStringLiteral(": a file operation there has not ended for more than a second; "
                                            "the work behind it waits until it does.");
        QTRY_COMPARE_WITH_TIMEOUT(fx.eventMessages().count(said), 1, QarnTest::scaled(10000));
        QTest::qWait(QarnTest::scaled(2500));
        QCOMPARE(fx.eventMessages().count(said), 1);
    }
};

int main(int argc, char *argv[])
{
    // Its home is the test's: the error log stays for the test to read.
    if (argc >= 4 && qstrcmp(argv[1], "--logs-at-end") == 0)
        return runLogsAtEnd(argc, argv, QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "answers") == 0);
    setUpTestHome();
    if (argc >= 3 && qstrcmp(argv[1], "--blocked-at-exit") == 0)
        return runBlockedAtExit(argc, argv, argv[2]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallSiteLifecycle();
    InstallSiteMonitor();
    InstallMeterWindows();
    tst_StalledLog tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_stalledlog.moc"
