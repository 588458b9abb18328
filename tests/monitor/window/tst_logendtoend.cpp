// The software log with the whole program and its real printer (printing into a PDF): against a
// simulated unit through the real request server, a connected site writes its HTML log in the data
// folder with the unit's names (escaped) and values at its first cycle tick, and a due print goes
// into a PDF and leaves a closed archive (the cycle's minute is shortened to a second here). A
// print runs in the program's own process, without keystrokes, and the program goes on meanwhile.
#include "../../app/AppTestSupport.h"
#include "IniFile.h"
#include "LogClock.h"
#include "LogFormats.h"
#include "Print.h"
#include "SingleInstance.h"
#include "SoftwareLogCycle.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "WinTimer.h"
#include "modLifecycle.h"
#include "modStartup.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {
class KeyCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease ||
            e->type() == QEvent::ShortcutOverride)
            ++count;
        return false;
    }
};
} // namespace

class tst_LogEndToEnd : public QObject
{
    Q_OBJECT
    MessageBoxRecorder boxes;
    QTemporaryDir out;

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("The request server QarnThreadCOM is not built in this tree.");
        boxes.install();
        // The desktop's printer, as the program's entry point installs it.
        InstallGuiServices();
        QVERIFY(StartProgram(300));
    }
    void cleanupTestCase()
    {
        Print::setPdfOutput(QString());
        EndProgram();
    }
    void cleanup()
    {
        Print::setPdfOutput(QString());
        LogClock::setClock({});
    }

    // The log is printed in the program's own process, away from the UI thread: other events run
    // while the job prints (the tick waits for it without holding anything up), no key reaches any
    // window, and the tick ends with the print counted and the log archived. The site has no line
    // in the list, so nothing polls it; its cycle runs one tick with a print due.
    void printRunsInProcessWithoutKeystrokes()
    {
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 5, 4));
        LogClock::setClock([now] { return now; });
        SiteState *site = ProgramSiteTable().appendSite();
        site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        LogSettings &log = site->Record()->Logging;
        log.LogFile = out.filePath(QStringLiteral("s.html"));
        SetDefaultLogFormat(site, 2);
        log.LogSizeLimit = 10240;
        log.LogAutoPrint = 1;
        SoftwareLogCycle::of(site)->LogInterval = 1;
        const QString pdf = out.filePath(QStringLiteral("job.pdf"));
        Print::setPdfOutput(pdf);

        QWidget active;
        active.show();
        active.activateWindow();
        active.setFocus();
        KeyCounter keys;
        qApp->installEventFilter(&keys);
        SoftwareLogCycle *cycle = SoftwareLogCycle::of(site);
        bool fired = false;
        bool firedDuringTick = false;
        QTimer::singleShot(0, this, [&] {
            fired = true;
            firedDuringTick = cycle->isTicking();
        });
        cycle->timerTick();
        QVERIFY(!fired);
        QVERIFY(cycle->isTicking()); // the job prints; the rest of the tick follows it
        QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(30000));
        QVERIFY(fired);
        QVERIFY(firedDuringTick);
        QVERIFY2(readAll(pdf).startsWith("%PDF-"), qPrintable(eventListLines().join(QLatin1Char('\n'))));
        QVERIFY(readAll(pdf).contains("%%EOF"));
        QCOMPARE(SoftwareLogCycle::of(site)->LastPrinted, now);
        QCOMPARE(QDir(out.path())
                     .entryList({QStringLiteral("s Archived Software Log *.html")}, QDir::Files)
                     .size(),
                 1);
        qApp->removeEventFilter(&keys);
        QCOMPARE(keys.count, 0);
    }

    void connectedSiteWritesAndPrintsItsLog()
    {
        UnitSim sim;
        sim.state().channels[1].name = QStringLiteral("Tank <2> & Co");
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        sim.setRawValue(0, 128);
        const QString port = QString::number(sim.port());
        const QString key = QStringLiteral("127.0.0.1:") + port;
        CreateLocation(QStringLiteral("127.0.0.1"), port, QStringLiteral("adm"));
        QTRY_VERIFY_WITH_TIMEOUT(
            isValidIDx(Host2Index(key)) &&
                LocationAt(Host2Index(key))->Channels[1].Name.startsWith(QStringLiteral("Tank")) &&
                LocationAt(Host2Index(key))->Channels[0].RawValue == 128,
            QarnTest::scaled(15000));
        const QString logFile = Options().DataFolder() + QStringLiteral("/127.0.0.1_") + port +
                                QStringLiteral(" Software Log.html");
        QCOMPARE(LocationAt(Host2Index(key))->Logging.LogFile, logFile);
        QVERIFY(!QFile::exists(logFile));

        // Logging every minute; the site connects again with that interval.
        LocationAt(Host2Index(key))->Logging.LogInt = 1;
        DisconnectLocation(FindSiteLine(key));
        SoftwareLogCycle::of(MeterAt(Host2Index(key)))->tmrLogTMR()->setInterval(1000);
        QElapsedTimer sinceConnect;
        sinceConnect.start();
        ConnectLocation(FindSiteLine(key));
        QVERIFY(SoftwareLogCycle::of(MeterAt(Host2Index(key)))->tmrLogTMR()->isRunning());

        QTRY_VERIFY_WITH_TIMEOUT(readAll(logFile).contains("<tr><td>"), QarnTest::scaled(5000));
        QVERIFY(sinceConnect.elapsed() < 5000);
        const QByteArray log = readAll(logFile);
        QVERIFY2(log.startsWith("<html><head><meta http-equiv=\"refresh\" content=\"60\" />"),
                 log.constData());
        QVERIFY(log.contains("<span style=\"font-size: large;\">" + key.toLatin1() + "</span>"));
        QVERIFY(log.contains("<td><b>Mains Supply</b></td><td><b>Tank &lt;2&gt; &amp; Co</b></td>"));
        QVERIFY(!log.contains("Tank <2>"));
        // 128/256 x 5 V x 5 = 12.50 V, and the relay of the unit that is on.
        QVERIFY(log.contains("<td><b>12.50 V</b></td>"));
        QVERIFY(log.contains("<span style=\"color: #0F0;\">n</span><span style=\"color: #CCC;\">n</span>"));

        // A print due at the next tick: the log is archived and its archive closed, then printed
        // into a PDF.
        const QString pdf = out.filePath(QStringLiteral("log.pdf"));
        Print::setPdfOutput(pdf);
        LocationAt(Host2Index(key))->Logging.LogAutoPrint = 1;
        const QStringList archiveName{QStringLiteral("127.0.0.1_") + port +
                                      QStringLiteral(" Software Log Archived Software Log *.html")};
        QTRY_VERIFY_WITH_TIMEOUT(SoftwareLogCycle::of(MeterAt(Host2Index(key)))->LastPrinted.isValid(),
                                 QarnTest::scaled(10000));
        QVERIFY(readAll(pdf).startsWith("%PDF-"));
        const QStringList archived = QDir(Options().DataFolder()).entryList(archiveName, QDir::Files);
        QCOMPARE(archived.size(), 1);
        const QByteArray archive = readAll(Options().DataFolder() + QLatin1Char('/') + archived[0]);
        QVERIFY(archive.startsWith("<html>"));
        QVERIFY(archive.endsWith("</table></body></html>\r\n"));
        QVERIFY(SoftwareLogCycle::of(MeterAt(Host2Index(key)))->LastPrinted.isValid());

        DisconnectLocation(FindSiteLine(key));
    }
};

QARN_TEST_MAIN(tst_LogEndToEnd)
#include "tst_logendtoend.moc"
