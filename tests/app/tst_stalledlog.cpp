// The software logs as the whole program meets a log that cannot be written without waiting: a
// site whose log file is a FIFO that nothing ever reads takes no entry and holds up nothing (the
// other sites are polled from simulated units through the real request server, the main window
// handles its events throughout, and the event list names the refused path once); the program
// ends soon after its event loop even while a background piece blocks and others wait behind it;
// and at the end the entries taken for a folder that answers are written, while those a folder
// that never answers holds are counted in the error log.
#include "../notify/AiosmtpdServer.h"
#include "../platform/XdgEmailStub.h"
#include "AppTestSupport.h"
#include "Background.h"
#include "Base64.h"
#include "GuiServices.h"
#include "LargeLog.h"
#include "LogDelivery.h"
#include "PlainFile.h"
#include "RequestLink.h"
#include "SMTPMailer.h"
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
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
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
// The program's parts with the error log's path printed first, and one site whose HTML log is
// file.
SiteState *startSiteWithLog(Program &program, const QString &file)
{
    program.startParts();
    InstallSiteMonitor();
    std::printf("error log: %s\n", qPrintable(ErrorLogFile()));
    std::fflush(stdout);
    SiteState *site = ProgramSiteTable().appendSite();
    site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
    site->Record()->Logging.LogFile = file;
    SetDefaultLogFormat(site, 2);
    site->Record()->Logging.LogSizeLimit = 10240;
    return site;
}

// A piece on the log's folder queue that waits for a writer of a FIFO that no one opens: it never
// ends, and the end does not drop it.
void blockTheFolder(const QString &log, const QString &folder)
{
    Background::start(
        LogQueue(log),
        [fifo = QFile::encodeName(folder + QStringLiteral("/nobody writes"))] {
            const int fd = ::open(fifo.constData(), O_RDONLY);
            if (fd >= 0)
                ::close(fd);
        },
        Background::AtEnd::Finish);
}

// The sites are let go as the main window's close does, without running any other event: the
// entries that wait for their tick go to their log's folder.
void letSitesGo()
{
    ProgramSiteTable().discardSites();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The end while the entries of the site's HTML log "end.txt" wait for the operator's answer on
// moving it to ".html": three Log Now entries are taken, and once the first one's write has found
// the log under its other name (the question is to come), the sites are let go and the program
// ends before its events run again.
int runHtmlQuestionAtEnd(SiteState *site, const QString &folder)
{
    const QString log = folder + QStringLiteral("/end.txt");
    site->Record()->Logging.LogFile = log;
    for (int i = 0; i < 3; ++i)
        SoftwareLogCycle::of(site)->cmdLogNow_Click();
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(log).size() == 0 && waited.elapsed() < 60000)
        QThread::msleep(5);
    letSitesGo();
    return 0;
}

// The end while the log's folder is writing: after one entry, the folder's queue holds a piece that
// ends once the end has begun, an entry, a piece that never ends and two entries. The end's wait
// sees the first entry written, and runs out before the other two.
int runWritingAtEnd(SiteState *site, const QString &folder)
{
    const QString log = site->Record()->Logging.LogFile;
    SoftwareLogCycle *cycle = SoftwareLogCycle::of(site);
    cycle->cmdLogNow_Click();
    QElapsedTimer waited;
    waited.start();
    while (cycle->isTicking() && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    Background::start(LogQueue(log), [] {
        while (!Background::ending())
            QThread::msleep(5);
    });
    cycle->cmdLogNow_Click();
    blockTheFolder(log, folder);
    cycle->cmdLogNow_Click();
    cycle->cmdLogNow_Click();
    letSitesGo();
    return 0;
}

// The program's parts and one site whose HTML log lives in folder, behind a piece on the folder's
// queue that answers after 500 ms ("answers"), or never (it waits for a writer of a FIFO that no
// one opens), or in a folder that is not there ("gone"). Three Log Now entries are taken (one goes
// to the folder, two wait for their tick); the sites are let go as the main window's close does,
// and the event loop ends at once. Or the end comes while the entries wait for the operator's
// answer on the ".html" name ("question"), or while the folder is writing ("writing"). Prints the
// error log's path first.
int runLogsAtEnd(int argc, char *argv[], const QString &folder, const QByteArray &mode)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    const bool gone = mode == "gone";
    SiteState *site = startSiteWithLog(
        program, folder + (gone ? QStringLiteral("/gone/end.html") : QStringLiteral("/end.html")));
    if (mode == "question")
        return runHtmlQuestionAtEnd(site, folder);
    if (mode == "writing")
        return runWritingAtEnd(site, folder);
    if (mode == "answers")
        Background::start(LogQueue(site->Record()->Logging.LogFile), [] { QThread::msleep(500); });
    else if (!gone)
        blockTheFolder(site->Record()->Logging.LogFile, folder);
    QTimer::singleShot(0, &app, [&app, site] {
        for (int i = 0; i < 3; ++i)
            SoftwareLogCycle::of(site)->cmdLogNow_Click();
        ProgramSiteTable().discardSites();
        app.quit();
    });
    return app.exec();
}

// The program's parts and one site whose HTML log in folder (about 200 MB) is over its size limit,
// or due to be e-mailed: a tick is run, and the program ends as soon as the log has gone to its
// archive, while the archive is closed and read. Prints the error log's path first, then "read begins".
int runLargeLogAtEnd(int argc, char *argv[], const QString &folder, bool email)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    const QString file = folder + QStringLiteral("/large.html");
    SiteState *site = startSiteWithLog(program, file);
    LogSettings &log = site->Record()->Logging;
    if (email) {
        log.LogAutoEmail = DeliveryEveryHour;
        log.LogEmailAddr = QStringLiteral("ops@example.invalid");
    } else {
        log.LogSizeLimit = 1024;
    }
    SoftwareLogCycle::of(site)->LogInterval = 1000; // the tick only delivers
    SoftwareLogCycle::of(site)->timerTick();
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo::exists(file) && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    std::printf("%s\n", !QFileInfo::exists(file) ? "read begins" : "not archived");
    std::fflush(stdout);
    return 0; // the program ends here, its log being read
}

// The program's parts and a log over its size limit whose folder never answers (a piece on its
// queue waits for a writer of a FIFO that no one opens): its archive is handed to the folder, and
// the program ends at once. Prints the error log's path first.
int runArchiveAtEndHung(int argc, char *argv[], const QString &folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    const QString file = folder + QStringLiteral("/full.html");
    startSiteWithLog(program, file);
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/nobody writes"));
    Background::start(LogQueue(file), [fifo] {
        const int fd = ::open(fifo.constData(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
    });
    LogDeliveryOrder order;
    order.siteKey = QStringLiteral("10.0.0.5:80");
    order.file = file;
    order.closeHtml = true;
    order.archiveTime = QDateTime::currentDateTime();
    DeliverLog(order, nullptr, {}, {});
    return 0;
}

// The program's parts and the site of runLargeLogAtEnd, as the next run finds it: one Log Now.
int runEntryAfter(int argc, char *argv[], const QString &folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    SiteState *site = startSiteWithLog(program, folder + QStringLiteral("/large.html"));
    SoftwareLogCycle::of(site)->cmdLogNow_Click();
    // The tick, and the delivery of what the last run left owing, which goes on beside it.
    const auto owing = [&folder] {
        return !QDir(folder).entryList({QStringLiteral("*.pending*")}).isEmpty();
    };
    QElapsedTimer waited;
    waited.start();
    while ((SoftwareLogCycle::of(site)->isTicking() || owing()) && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return 0;
}

// A site whose HTML log k.html in folder has its e-mail due every hour, sent to the test's SMTP
// server on port with its log-on.
SiteState *startDeliverySite(Program &program, const QString &folder, quint16 port)
{
    SiteState *site = startSiteWithLog(program, folder + QStringLiteral("/k.html"));
    site->Record()->Logging.LogAutoEmail = DeliveryEveryHour;
    site->Record()->Logging.LogEmailAddr = QStringLiteral("ops@example.com");
    EmailSettingsRecord &mail = Options().EmailSettings();
    mail.SMTPServer = QStringLiteral("127.0.0.1");
    mail.SMTPPort = qint16(port);
    mail.SendersEmail = QStringLiteral("qarn@example.com");
    mail.ReqAuth = true;
    mail.AuthUN = Base64Encode(QStringLiteral("ops"));
    mail.AuthPW = Base64Encode(QStringLiteral("secret"));
    return site;
}

// The program's parts and a site whose HTML log k.html in folder has its e-mail due, sent to the
// test's SMTP server on port (or, with "desktop", handed to the desktop's mail client): one Log Now
// writes an entry and delivers the log. Run with QARN_TEST_KILL_AT naming a step of the delivery,
// the program is killed there; without it, it ends once the tick is over, the mail client has
// sent what it was given and no archive owes anything.
int runDeliveryKilled(int argc, char *argv[], const QString &folder, quint16 port, bool desktop)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    SiteState *site = startDeliverySite(program, folder, port);
    Options().EmailSettings().UseOutlook = desktop;
    SoftwareLogCycle::of(site)->cmdLogNow_Click();
    QElapsedTimer waited;
    waited.start();
    const auto busy = [&program, site, &folder] {
        return SoftwareLogCycle::of(site)->isTicking() || program.mailClient()->queueLength() > 0 ||
               program.mailClient()->isBusy() ||
               !QDir(folder).entryList({QStringLiteral("*.pending*")}).isEmpty();
    };
    while (busy() && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return 0;
}

// The program's parts and the site of runDeliveryKilled, whose e-mail goes to a server that takes
// its text and holds its answer: once the tick is over and the mail client has given the text to
// the server, the program is killed ("kill") or ends as the operator ends it ("end").
int runDeliveryHeld(int argc, char *argv[], const QString &folder, quint16 port, bool kill)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    SiteState *site = startDeliverySite(program, folder, port);
    SoftwareLogCycle::of(site)->cmdLogNow_Click();
    const auto runFor = [](int ms, const std::function<bool()> &until) {
        QElapsedTimer waited;
        waited.start();
        while (!until() && waited.elapsed() < ms) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    };
    runFor(60000, [&program, site] {
        return !SoftwareLogCycle::of(site)->isTicking() && program.mailClient()->queueLength() == 0 &&
               program.mailClient()->isBusy();
    });
    runFor(2000, [] { return false; }); // the text reaches the server, which holds its answer
    std::printf("held\n");
    std::fflush(stdout);
    if (kill)
        ::raise(SIGKILL);
    return 0;
}

// The program's parts and a site whose HTML log p.html in folder has its print (and, with
// "email", its e-mail) due; the print goes into a PDF file. The program ends while the print job
// runs: the job ends as the end waits for it. Prints the error log's path first.
int runEndDuringPrint(int argc, char *argv[], const QString &folder, bool email)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    SiteState *site = startSiteWithLog(program, folder + QStringLiteral("/p.html"));
    LogSettings &log = site->Record()->Logging;
    log.LogAutoPrint = DeliveryEveryHour;
    if (email) {
        log.LogAutoEmail = DeliveryEveryHour;
        log.LogEmailAddr = QStringLiteral("ops@example.invalid");
        Options().EmailSettings().SMTPServer.clear();
    }
    SoftwareLogCycle::of(site)->LogInterval = 1000; // the tick only delivers
    auto quitting = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [quitting] { *quitting = true; });
    bool printing = false;
    Print::setPdfOutput(folder + QStringLiteral("/job.pdf"));
    Print::setPrinter([&printing, quitting](const QString &text, bool html, const QString &title,
                                            Print::Done finished) {
        printing = true;
        Print::startPrintWithPrinter(text, html, title, [quitting, finished](const Print::Result &r) {
            while (!*quitting)
                QThread::msleep(5);
            finished(r);
        });
    });
    SoftwareLogCycle::of(site)->timerTick();
    QElapsedTimer waited;
    waited.start();
    while (!printing && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

// The program's parts with HungFolders folders whose file operations never end (each waits for a
// writer of a FIFO that no one opens) and one site's log in each, and a site whose log lies in a
// folder that answers. Once every hung folder holds a thread, each site takes an entry and the
// program ends. Prints the error log's path first.
constexpr int HungFolders = 16;
int runHungFoldersAtEnd(int argc, char *argv[], const QString &folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    SiteState *healthy = startSiteWithLog(program, folder + QStringLiteral("/healthy/h.html"));
    QDir().mkpath(folder + QStringLiteral("/healthy"));
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/nobody writes"));
    auto hanging = std::make_shared<std::atomic<int>>(0);
    QList<SiteState *> sites{healthy};
    for (int i = 0; i < HungFolders; ++i) {
        const QString log = folder + QStringLiteral("/hung %1/s.html").arg(i);
        QDir().mkpath(QFileInfo(log).absolutePath());
        SiteState *site = ProgramSiteTable().appendSite();
        site->setHostPortIDx(QStringLiteral("10.0.1.%1:80").arg(i));
        site->Record()->Logging.LogFile = log;
        SetDefaultLogFormat(site, 2);
        site->Record()->Logging.LogSizeLimit = 10240;
        sites << site;
        Background::start(LogQueue(log), [fifo, hanging] {
            ++*hanging;
            const int fd = ::open(fifo.constData(), O_RDONLY);
            if (fd >= 0)
                ::close(fd);
        });
    }
    QElapsedTimer waited;
    waited.start();
    while (*hanging < HungFolders && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    for (SiteState *site : std::as_const(sites))
        SoftwareLogCycle::of(site)->cmdLogNow_Click();
    return 0;
}
} // namespace

class tst_StalledLog : public QObject
{
    Q_OBJECT
    MainFixture fx;
    MessageBoxRecorder boxes;

    struct Run
    {
        bool ended = false;
        QByteArray out;
        QString errorLog;
    };
    // Runs this program in one of its other modes, with its home in dir, until it ends (killed after
    // timeoutMs): whether it ended on its own, what it printed and its error log's path.
    static Run runChild(const QTemporaryDir &dir, const QStringList &args, int timeoutMs = 20000,
                        const QString &killAt = QString())
    {
        Run run;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *d : {"data", "config", "runtime"})
            QDir().mkpath(dir.filePath(QLatin1String(d)));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("HOME"), dir.path());
        if (!killAt.isEmpty())
            env.insert(QStringLiteral("QARN_TEST_KILL_AT"), killAt);
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(), args);
        if (!program.waitForStarted())
            return run;
        run.ended = program.waitForFinished(QarnTest::scaled(timeoutMs));
        if (!run.ended) {
            program.kill();
            program.waitForFinished();
        }
        run.ended = run.ended && program.exitStatus() == QProcess::NormalExit;
        run.out = program.readAllStandardOutput();
        const qsizetype at = run.out.indexOf("error log: ");
        if (at >= 0)
            run.errorLog = QString::fromLocal8Bit(run.out.mid(at + 11).split('\n').first());
        return run;
    }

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
    // written, and the program ends soon after; one that never answers holds them, and one that is
    // gone refuses them. Entries that wait for the operator's answer on the ".html" name, and those
    // the end's wait did not reach while the folder was writing, are lost for that reason. The error
    // log names how many entries of which log were lost, and why, and nothing else of the log.
    void entriesAtTheEnd_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("written"); // entry rows in the log (-1: no log)
        QTest::addColumn<int>("lost");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder answers") << "answers"
                                        << "end.html" << 3 << 0 << QString();
        QTest::newRow("folder never answers") << "never"
                                              << "end.html" << -1 << 3 << "its folder did not answer";
        QTest::newRow("folder gone") << "gone"
                                     << "gone/end.html" << -1 << 3
                                     << QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("answer on the .html name awaited")
            << "question"
            << "end.txt" << 0 << 3
            << "the operator's answer on moving the log to \".html\" was still awaited";
        QTest::newRow("folder writing when the wait ran out")
            << "writing"
            << "end.html" << 2 << 2 << "the end's wait ran out while its folder was writing";
    }
    void entriesAtTheEnd()
    {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(int, written);
        QFETCH(int, lost);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("nobody writes"))).constData(),
                         0600) == 0);
        const QString log = dir.filePath(name);
        const Run run = runChild(dir, {QStringLiteral("--logs-at-end"), dir.path(), mode});
        QVERIFY2(run.ended, "the program was still there 20 s after it started");
        const QString errors = QString::fromLatin1(readAll(run.errorLog));
        if (written < 0) {
            QVERIFY(!QFile::exists(log));
        } else {
            const QList<QByteArray> lines = readAll(log).split('\n');
            QCOMPARE(lines.size(), written + 2); // the header, the entries and the empty rest
            QVERIFY(lines[0].startsWith("<html><head>"));
            for (int i = 1; i <= written; ++i)
                QVERIFY(lines[i].startsWith("<tr><td>"));
        }
        if (lost == 0) {
            QVERIFY(!errors.contains(log));
            return;
        }
        const QString said = QStringLiteral("%1 software-log entries for \"").arg(lost) + log +
                             QStringLiteral("\" could not be written before the program ended (") + reason +
                             QStringLiteral("); they are lost.");
        QVERIFY2(errors.contains(said), qPrintable(errors));
        QCOMPARE(int(errors.count(log)), 1);
    }

    // The program ends while a large HTML log over its size limit, or due to be e-mailed, is read
    // (it has gone to its archive): the archive is closed all the same, once, and the next run's
    // entry begins a new log, so no log holds a row after its closing line, nor two closing lines.
    // A delivery that could not be made is named in the error log with where the log went.
    void largeLogReadWhenTheProgramEnds_data()
    {
        QTest::addColumn<bool>("email");
        QTest::newRow("size limit") << false;
        QTest::newRow("e-mail due") << true;
    }
    void largeLogReadWhenTheProgramEnds()
    {
        QFETCH(bool, email);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("large.html"));
        QVERIFY(QarnTest::writeLargeHtmlLog(file, 200));
        const qint64 length = QFileInfo(file).size();
        const Run ended = runChild(dir, {QStringLiteral("--large-log-at-end"), dir.path(),
                                         email ? QStringLiteral("email") : QStringLiteral("size")});
        QVERIFY2(ended.ended, "the program was still there 20 s after it started");
        QVERIFY2(ended.out.contains("read begins"), ended.out.constData());
        const Run next = runChild(dir, {QStringLiteral("--entry-after"), dir.path()});
        QVERIFY(next.ended);

        const QByteArray closing = "</table></body></html>\r\n";
        const QStringList archives =
            QDir(dir.path()).entryList({QStringLiteral("large Archived Software Log *")}, QDir::Files);
        QCOMPARE(archives.size(), 1);
        const QString archive = dir.filePath(archives[0]);
        for (const QString &name : {file, archive})
            QVERIFY2(QarnTest::closedAtMostOnce(readAll(name)), qPrintable(name));
        QCOMPARE(QFileInfo(archive).size(), length + closing.size());
        const QList<QByteArray> lines = readAll(file).split('\n');
        QCOMPARE(lines.size(), 3); // the next run's log: its header, the entry and the empty rest
        QVERIFY(lines[0].startsWith("<html><head>"));
        const QString errors = QString::fromLatin1(readAll(ended.errorLog));
        const QString undelivered =
            QStringLiteral("The software log \"") + file +
            QStringLiteral("\" could not be e-mailed before the program ended; its archive \"") + archive +
            QStringLiteral(".pending-email\" is e-mailed at the next start.");
        QVERIFY2(errors.contains(undelivered) == email, qPrintable(errors));
    }

    // The rows of a log (lines of a table row).
    static int rowsIn(const QByteArray &text)
    {
        int rows = 0;
        for (const QByteArray &line : text.split('\n'))
            rows += line.startsWith("<tr>") ? 1 : 0;
        return rows;
    }

    // The HTML logs of the folder: the rows they hold in all (lines of a table row), each checked
    // to hold no row after a closing line, nor two closing lines.
    static int rowsInClosedOnceLogs(const QString &folder)
    {
        int rows = 0;
        for (const QString &name : QDir(folder).entryList(
                 {QStringLiteral("*.html"), QStringLiteral("*.html.pending*")}, QDir::Files)) {
            const QByteArray text = readAll(QDir(folder).filePath(name));
            if (!QarnTest::closedAtMostOnce(text)) {
                qWarning("%s: %s", qPrintable(name), text.constData());
                return -1;
            }
            rows += rowsIn(text);
        }
        return rows;
    }

    // The program killed at each step of a delivery (during the read, after the rename, after the
    // archive's closing line, after the hand-over to the mail client), then started again for an
    // entry: the archive left owing its e-mail is closed once and e-mailed at the start, once, and
    // takes its own name; the error log names it; no log or archive holds a row after its closing
    // line or two closing lines, and no row is lost. (An e-mail queued when the program is killed is
    // lost, as every queued e-mail is: the archive still owes it, and the start sends it.)
    void deliveryKilledAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("during the read") << "read";
        QTest::newRow("after the rename") << "renamed";
        QTest::newRow("after the closing line") << "closed";
        QTest::newRow("after the hand-over") << "handedover";
    }
    void deliveryKilledAtEachStep()
    {
        QFETCH(QString, step);
        QTemporaryDir dir;
        AiosmtpdServer server;
        QVERIFY(server.start(QStringLiteral("ops"), QStringLiteral("secret")));
        const QString port = QString::number(server.port());
        QVERIFY(!QarnTest::writeHtmlLog(dir.filePath(QStringLiteral("k.html")), 5).isEmpty());
        const Run killed =
            runChild(dir, {QStringLiteral("--delivery-killed"), dir.path(), port}, 20000, step);
        QVERIFY2(!killed.ended, "the program was not killed at its step");
        QCOMPARE(rowsInClosedOnceLogs(dir.path()), 6); // the old rows and the entry
        const QStringList pending =
            QDir(dir.path()).entryList({QStringLiteral("k Archived Software Log *.pending-email")});
        QCOMPARE(pending.size(), 1);
        QVERIFY(server.received().isEmpty());

        const Run next = runChild(dir, {QStringLiteral("--delivery-killed"), dir.path(), port});
        QVERIFY(next.ended);
        checkOwedDelivered(dir, server, pending[0], next.errorLog);
    }

    // What the start after a killed or cut delivery leaves: the archive left owing its e-mail is
    // e-mailed once, closed once, holding its rows, and takes its own name; the live log's own
    // hourly e-mail goes beside it with the start's entry; the error log says, after the fact,
    // that the owed archive was delivered.
    static void checkOwedDelivered(const QTemporaryDir &dir, AiosmtpdServer &server, const QString &pending,
                                   const QString &errorLog)
    {
        QCOMPARE(rowsInClosedOnceLogs(dir.path()), 7); // the six rows and the start's entry
        const QString archive = pending.chopped(int(qstrlen(".pending-email")));
        QVERIFY(QFile::exists(dir.filePath(archive)));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.pending*")}).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("k Archived Software Log *")}).size(), 2);
        const QByteArray archived = readAll(dir.filePath(archive));
        QVERIFY(archived.endsWith("</table></body></html>\r\n"));
        QCOMPARE(rowsIn(archived), 6);
        QTRY_COMPARE_WITH_TIMEOUT(server.received().size(), 2, QarnTest::scaled(10000));
        const QString rows = QString::fromLatin1(archived.mid(archived.indexOf("<body>") + 6));
        int holding = 0;
        for (const ReceivedMail &m : server.received()) {
            QCOMPARE(m.text.count(QStringLiteral("</table></body></html>")), 1);
            holding += m.text.contains(rows) ? 1 : 0;
        }
        QCOMPARE(holding, 1);
        const QString errors = QString::fromLatin1(readAll(errorLog));
        const QString said =
            QStringLiteral("10.0.0.5:80: The software log \"") + dir.filePath(QStringLiteral("k.html")) +
            QStringLiteral("\" went to its archive \"") + dir.filePath(pending) +
            QStringLiteral("\" when the program last ran, but the program ended before it was "
                           "delivered; it has now been delivered, and is archived as \"") +
            dir.filePath(archive) + QStringLiteral("\".");
        QVERIFY2(errors.count(said) == 1, qPrintable(errors));
    }

    // The program killed after its archive was given its own name for the desktop's mail client
    // (a second name beside the pending one) and the hand-over, before the pending name went: the
    // next start hands the archive over again under that same name, and the pending name goes; no
    // third name is made. Besides it, the start's own delivery archives the live log.
    void killedBetweenTheSecondNameAndTheLast()
    {
        XdgEmailStub stub;
        QVERIFY(stub.make());
        QTemporaryDir dir;
        QVERIFY(!QarnTest::writeHtmlLog(dir.filePath(QStringLiteral("k.html")), 5).isEmpty());
        const QStringList args{QStringLiteral("--delivery-killed"), dir.path(), QStringLiteral("25"),
                               QStringLiteral("desktop")};
        const Run killed = runChild(dir, args, 20000, QStringLiteral("handedover"));
        QVERIFY2(!killed.ended, "the program was not killed at its step");
        const QStringList left = QDir(dir.path()).entryList({QStringLiteral("k Archived Software Log *")});
        QCOMPARE(left.size(), 2);
        QVERIFY2(left[1].endsWith(QStringLiteral(".pending-email")), qPrintable(left.join(' ')));
        QVERIFY(PlainFile::sameFile(dir.filePath(left[0]), dir.filePath(left[1])));

        const Run next = runChild(dir, args);
        QVERIFY(next.ended);
        const QStringList archives = QDir(dir.path()).entryList({QStringLiteral("k Archived Software Log *")});
        QCOMPARE(archives.size(), 2); // the killed delivery's archive, and the start's
        QVERIFY2(archives.contains(left[0]), qPrintable(archives.join(' ')));
        QVERIFY(!PlainFile::sameFile(dir.filePath(archives[0]), dir.filePath(archives[1])));
        QCOMPARE(rowsInClosedOnceLogs(dir.path()), 7);
        QCOMPARE(rowsIn(readAll(dir.filePath(left[0]))), 6);
    }

    // The delivery's e-mail has gone to a server that holds its answer when the program is killed,
    // or ended: the archive still owes it (and the end says so), and the next start sends it, once.
    void deliveryEmailHeldByTheServer_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::newRow("killed") << true;
        QTest::newRow("ended") << false;
    }
    void deliveryEmailHeldByTheServer()
    {
        QFETCH(bool, kill);
        QTemporaryDir dir;
        AiosmtpdServer server;
        AiosmtpdServer::Options held;
        held.stallReply = 1;
        QVERIFY(server.start(QStringLiteral("ops"), QStringLiteral("secret"), held));
        const QString port = QString::number(server.port());
        QVERIFY(!QarnTest::writeHtmlLog(dir.filePath(QStringLiteral("k.html")), 5).isEmpty());
        const Run first = runChild(dir, {QStringLiteral("--delivery-held"), dir.path(), port,
                                         kill ? QStringLiteral("kill") : QStringLiteral("end")});
        QVERIFY(first.out.contains("held"));
        QCOMPARE(first.ended, !kill);
        const QStringList pending =
            QDir(dir.path()).entryList({QStringLiteral("k Archived Software Log *.pending-email")});
        QCOMPARE(pending.size(), 1);
        QVERIFY(server.received().isEmpty());
        if (!kill) {
            const QString errors = QString::fromLatin1(readAll(first.errorLog));
            QVERIFY2(errors.contains(QStringLiteral("the program ended while it was being sent")),
                     qPrintable(errors));
            const QString said =
                QStringLiteral("The software log \"") + dir.filePath(QStringLiteral("k.html")) +
                QStringLiteral("\" could not be e-mailed before the program ended; its archive \"") +
                dir.filePath(pending[0]) + QStringLiteral("\" is e-mailed at the next start.");
            QVERIFY2(errors.contains(said), qPrintable(errors));
        }

        const Run next = runChild(dir, {QStringLiteral("--delivery-killed"), dir.path(), port});
        QVERIFY(next.ended);
        checkOwedDelivered(dir, server, pending[0], next.errorLog);
    }

    // The program ends while a print job of a log's delivery runs, and the end waits for the job,
    // which prints: the error log says what happened. With the archive unmade (every archive name
    // taken), the log goes on without a closing line, printed but not archived; with the e-mail due
    // as well, only the e-mail was not made.
    void endDuringAPrintThatPrints_data()
    {
        QTest::addColumn<bool>("email");
        QTest::newRow("print, archive unmade") << false;
        QTest::newRow("print and e-mail") << true;
    }
    void endDuringAPrintThatPrints()
    {
        QFETCH(bool, email);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("p.html"));
        const QByteArray before = QarnTest::writeHtmlLog(file, 20);
        QVERIFY(!before.isEmpty());
        if (!email) {
            // This minute's and the next one's names, should the minute turn meanwhile.
            const QDateTime now = QDateTime::currentDateTime();
            for (const QDateTime &t : {now, now.addSecs(60)})
                QarnTest::takeEveryArchiveName(ArchiveName(file, t));
        }
        const Run run = runChild(dir, {QStringLiteral("--end-during-print"), dir.path(),
                                       email ? QStringLiteral("email") : QStringLiteral("print")});
        QVERIFY2(run.ended, "the program was still there 20 s after it started");
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("job.pdf"))).size() > 0);
        const QString errors = QString::fromLatin1(readAll(run.errorLog));
        QVERIFY2(!errors.contains(QStringLiteral("could not be printed")), qPrintable(errors));
        QString said;
        if (email) {
            const QStringList archives =
                QDir(dir.path()).entryList({QStringLiteral("p Archived Software Log *")}, QDir::Files);
            QCOMPARE(archives.size(), 1);
            // The print ended as the program ended: the archive owes only its e-mail.
            QVERIFY2(archives[0].endsWith(QStringLiteral(".pending-email")), qPrintable(archives[0]));
            said = QStringLiteral("The software log \"") + file +
                   QStringLiteral("\" could not be e-mailed before the program ended; it was printed; its "
                                  "archive \"") +
                   dir.filePath(archives[0]) + QStringLiteral("\" is e-mailed at the next start.");
        } else {
            QCOMPARE(readAll(file), before); // no closing line
            said = QStringLiteral("The software log \"") + file +
                   QStringLiteral("\" was printed but could not be archived (every archive name of its "
                                  "minute is taken); it goes on, and its next delivery holds these rows "
                                  "again.");
        }
        QVERIFY2(errors.contains(said), qPrintable(errors));
    }

    // The end with a log's archive at its size limit handed to a folder that never answers: the
    // log stays as it was, and the error log says that it could not be archived, and why.
    void archiveTheEndCouldNotMakeIsSaid()
    {
        QTemporaryDir dir;
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("nobody writes"))).constData(),
                         0600) == 0);
        const QString file = dir.filePath(QStringLiteral("full.html"));
        QVERIFY(QarnTest::writeLargeHtmlLog(file, 1));
        const QByteArray before = readAll(file);
        const Run run = runChild(dir, {QStringLiteral("--archive-at-end-hung"), dir.path()});
        QVERIFY2(run.ended, "the program was still there 20 s after it started");
        QCOMPARE(readAll(file), before);
        const QString errors = QString::fromLatin1(readAll(run.errorLog));
        const QString said = QStringLiteral("The software log \"") + file +
                             QStringLiteral("\" could not be archived at its size limit before the program "
                                            "ended (its folder did not answer).");
        QVERIFY2(errors.contains(said), qPrintable(errors));
    }

    // Sixteen log folders whose file operations never end hold a thread each: a log in a folder
    // that answers is written at once all the same, and each hung folder is said once.
    void healthyFolderIsNotHeldByHungOnes()
    {
        Program program;
        program.startParts();
        std::promise<void> answer;
        const auto answerAtEnd = qScopeGuard([&answer] { answer.set_value(); });
        const std::shared_future<void> gate = answer.get_future().share();
        QStringList said;
        for (int i = 0; i < HungFolders; ++i) {
            const QString queue = LogQueue(Options().DataFolder() + QStringLiteral("/hung %1/s.rtf").arg(i));
            Background::start(queue, [gate] { gate.wait(); });
            said << Options().AppTitle() + QStringLiteral(" | Waiting for ") + queue +
                        QStringLiteral(": a file operation there has not ended for more than a second; the "
                                       "work behind it waits until it does.");
        }
        for (const QString &line : std::as_const(said))
            QTRY_COMPARE_WITH_TIMEOUT(fx.eventMessages().count(line), 1, QarnTest::scaled(20000));

        SiteState *site = ProgramSiteTable().appendSite();
        site->setHostPortIDx(QStringLiteral("10.0.0.9:80"));
        const QString log = Options().DataFolder() + QStringLiteral("/healthy/h.rtf");
        QVERIFY(QDir().mkpath(QFileInfo(log).absolutePath()));
        site->Record()->Logging.LogFile = log;
        site->Record()->Logging.LogSizeLimit = 10240;
        SetDefaultLogFormat(site, 0);
        SoftwareLogCycle::of(site)->cmdLogNow_Click();
        QTRY_VERIFY_WITH_TIMEOUT(readAll(log).contains("10.0.0.9:80 "), QarnTest::scaled(1000));
        for (const QString &line : std::as_const(said))
            QCOMPARE(fx.eventMessages().count(line), 1);
    }

    // The end with sixteen hung log folders holding a thread each: the entry of a log in a folder
    // that answers is written, and only the hung folders' entries are counted as lost.
    void healthyFolderIsWrittenAtTheEnd()
    {
        QTemporaryDir dir;
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("nobody writes"))).constData(),
                         0600) == 0);
        const Run run = runChild(dir, {QStringLiteral("--hung-folders-at-end"), dir.path()}, 60000);
        QVERIFY2(run.ended, "the program was still there 60 s after it started");
        const QString healthy = dir.filePath(QStringLiteral("healthy/h.html"));
        const QList<QByteArray> lines = readAll(healthy).split('\n');
        QCOMPARE(lines.size(), 3); // the header, the entry and the empty rest
        QVERIFY(lines[1].startsWith("<tr><td>"));
        const QString errors = QString::fromLatin1(readAll(run.errorLog));
        QVERIFY2(!errors.contains(healthy), qPrintable(errors));
        for (int i = 0; i < HungFolders; ++i) {
            const QString lost =
                QStringLiteral("1 software-log entry for \"") +
                dir.filePath(QStringLiteral("hung %1/s.html").arg(i)) +
                QStringLiteral("\" could not be written before the program ended (its folder "
                               "did not answer); it is lost.");
            QVERIFY2(errors.contains(lost), qPrintable(errors));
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
        return runLogsAtEnd(argc, argv, QString::fromLocal8Bit(argv[2]), argv[3]);
    if (argc >= 4 && qstrcmp(argv[1], "--large-log-at-end") == 0)
        return runLargeLogAtEnd(argc, argv, QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "email") == 0);
    if (argc >= 3 && qstrcmp(argv[1], "--archive-at-end-hung") == 0)
        return runArchiveAtEndHung(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 4 && qstrcmp(argv[1], "--delivery-killed") == 0)
        return runDeliveryKilled(argc, argv, QString::fromLocal8Bit(argv[2]),
                                 quint16(QByteArray(argv[3]).toUInt()), argc >= 5 && qstrcmp(argv[4], "desktop") == 0);
    if (argc >= 5 && qstrcmp(argv[1], "--delivery-held") == 0)
        return runDeliveryHeld(argc, argv, QString::fromLocal8Bit(argv[2]),
                               quint16(QByteArray(argv[3]).toUInt()), qstrcmp(argv[4], "kill") == 0);
    if (argc >= 4 && qstrcmp(argv[1], "--end-during-print") == 0)
        return runEndDuringPrint(argc, argv, QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "email") == 0);
    if (argc >= 3 && qstrcmp(argv[1], "--entry-after") == 0)
        return runEntryAfter(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && qstrcmp(argv[1], "--hung-folders-at-end") == 0)
        return runHungFoldersAtEnd(argc, argv, QString::fromLocal8Bit(argv[2]));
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
