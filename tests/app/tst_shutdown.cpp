// Closing the main window: the windows holding edits store them before the workspace is saved and
// close only after it (a site the settings window holds offline is saved as the operator had it),
// the last workspace is written to the options file, the request server this program started ends
// and so does any request-server child left over, while no other process is touched.
#include "AppTestSupport.h"
#include "EditHolder.h"
#include "EmailSettings.h"
#include "FileSave.h"
#include "IniFile.h"
#include "RequestLink.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "WinTimer.h"
#include "WorkspaceFormat.h"
#include "frmSettings.h"
#include "frmSettings_Logging.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modWorkspace.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool processAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    return !status.readAll().contains("State:\tZ");
}
} // namespace

// A window that stores its edit when asked and when it closes, as the settings and e-mail list
// windows do.
class EditWindow : public QWidget, public EditHolder
{
public:
    EditWindow(const QString &name, QStringList *log, std::function<void()> store)
        : m_log(log), m_store(std::move(store))
    {
        setObjectName(name);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    void StoreEdits() override
    {
        m_store();
        m_log->append(objectName() + QStringLiteral(" stored"));
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        m_store();
        m_log->append(objectName() + QStringLiteral(" closed"));
        event->accept();
    }

private:
    QStringList *m_log;
    std::function<void()> m_store;
};

class tst_Shutdown : public QObject
{
    Q_OBJECT
    MainFixture fx;
    MessageBoxRecorder boxes;
    QTemporaryDir tools;
    QString namesake; // an executable named like the request server that is not one
    QStringList order;
    QList<qint64> strangers;

    struct AtSave
    {
        qint16 logInt = -1;
        QString smtpServer;
        QString lastFileInIni;
        bool serverRunning = false;
        bool closing = false;
        bool pollTimerOn = true;
    } atSave;
    int saves = 0;

    void watchSave()
    {
        fx.main->WorkspaceSave = [this] {
            ++saves;
            order << QStringLiteral("workspace saved");
            const qint16 idx = Host2Index(QStringLiteral("127.0.0.1:%1").arg(simPort));
            atSave.logInt = isValidIDx(idx) ? LocationAt(idx)->Logging.LogInt : qint16(-1);
            atSave.smtpServer = Options().EmailSettings().SMTPServer;
            atSave.lastFileInIni = ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"));
            atSave.serverRunning = processAlive(RequestServerProcessId());
            atSave.closing = Options().AppClosing();
            atSave.pollTimerOn = fx.main->tmrDownload->isEnabled();
            return true;
        };
    }
    quint16 simPort = 0;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("The request server QarnThreadCOM is not built in this tree.");
        SetRequestServerPath(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM"));
        boxes.install();
        namesake = tools.filePath(QStringLiteral("QarnThreadCOM"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), namesake));
        QFile::setPermissions(namesake, QFile::ReadOwner | QFile::ExeOwner);
    }
    void cleanupTestCase()
    {
        for (qint64 pid : std::as_const(strangers))
            ::kill(pid_t(pid), SIGKILL);
        MessageBoxRecorder::uninstall();
    }
    void init()
    {
        fx.setUp();
        order.clear();
        atSave = {};
        saves = 0;
        watchSave();
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/shutdown ws.qvw"));
        QFile::remove(Options().SettingsFile());
        fx.main->show();
        fx.main->Form_Load();
        fx.main->tmrDownload->setInterval(200);
    }
    void cleanup()
    {
        // The list shows the site core's rows, none once the shutdown erased the table.
        QVERIFY(fx.listShowsCore());
        fx.tearDown();
    }

    void shutdownOrder()
    {
        UnitSim sim;
        QVERIFY(sim.start());
        simPort = sim.port();
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        const QString key = QStringLiteral("127.0.0.1:%1").arg(simPort);
        CreateLocation(QStringLiteral("127.0.0.1"), QString::number(simPort), QStringLiteral("adm"));
        QTRY_COMPARE_WITH_TIMEOUT(LineStatus(FindSiteLine(key)), QStringLiteral("Logged in as Admin"),
                                  QarnTest::scaled(15000));
        const qint64 server = RequestServerProcessId();
        QVERIFY(processAlive(server));

        // A request-server child left over from an earlier server, a child of another name, and a
        // process of the same name that this program did not start.
        QProcess leftover;
        leftover.start(namesake, {QStringLiteral("60")});
        QVERIFY(leftover.waitForStarted());
        QProcess otherChild;
        otherChild.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        QVERIFY(otherChild.waitForStarted());
        QProcess launcher;
        launcher.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("\"$0\" 60 >/dev/null 2>&1 & echo $!"), namesake});
        QVERIFY(launcher.waitForFinished());
        const qint64 stranger = launcher.readAllStandardOutput().trimmed().toLongLong();
        strangers << stranger;
        QVERIFY(processAlive(stranger));

        // Windows that store their edits when asked and as they close.
        const qint16 idx = Host2Index(key);
        QVERIFY(LocationAt(idx)->Logging.LogInt != 45);
        auto *settings = new EditWindow(QStringLiteral("frmSettings"), &order, [key] {
            if (LocationRecord *rec = LocationAt(Host2Index(key)))
                rec->Logging.LogInt = 45;
        });
        auto *emails = new EditWindow(QStringLiteral("frmEmailList"), &order, [] {
            Options().EmailSettings().SMTPServer = QStringLiteral("mail.example");
        });
        settings->show();
        emails->show();

        QVERIFY(fx.main->close());

        // The edits were stored before the save, which ran while the program was closing with the
        // poll timer off, before the options file was written and before the server was ended; the
        // windows closed after it.
        QCOMPARE(order.size(), 5);
        QCOMPARE(order[2], QStringLiteral("workspace saved"));
        QVERIFY(order.indexOf(QStringLiteral("frmSettings stored")) < 2);
        QVERIFY(order.indexOf(QStringLiteral("frmEmailList stored")) < 2);
        QVERIFY(order.indexOf(QStringLiteral("frmSettings closed")) > 2);
        QVERIFY(order.indexOf(QStringLiteral("frmEmailList closed")) > 2);
        QCOMPARE(atSave.logInt, qint16(45));
        QCOMPARE(atSave.smtpServer, QStringLiteral("mail.example"));
        QCOMPARE(atSave.lastFileInIni, QString());
        QVERIFY(atSave.serverRunning);
        QVERIFY(atSave.closing);
        QVERIFY(!atSave.pollTimerOn);
        QCOMPARE(saves, 1);

        QCOMPARE(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE")), WorkspaceFile());
        QVERIFY(fx.eventMessages().contains(Options().AppTitle() +
                                            QStringLiteral(" | Terminating processes.  Please wait...")));

        // The server is gone, and so is the left-over child; nothing else was touched.
        QVERIFY(!processAlive(server));
        QCOMPARE(RequestServerProcessId(), qint64(0));
        QVERIFY(leftover.waitForFinished(QarnTest::scaled(3000)));
        QCOMPARE(leftover.exitStatus(), QProcess::CrashExit);
        QCOMPARE(otherChild.state(), QProcess::Running);
        QVERIFY(processAlive(stranger));
        otherChild.kill();
        otherChild.waitForFinished();

        // The site table is erased, the size limits are gone and the pointer is back.
        QVERIFY((ProgramSiteTable().siteCount() == 0));
        QVERIFY(!LocationAt(0));
        fx.main->resize(200, 100);
        QCOMPARE(fx.main->size(), QSize(200, 100));
        QVERIFY(!QApplication::overrideCursor());
        Options().setEmailSettings({});
    }

    // Closing the program while the settings window holds a site offline: the workspace keeps the
    // site as the operator had it before the window opened, with the edits the window stores as it
    // closes, so the next start polls it as before.
    void closingWithTheSettingsWindowOpen_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected before") << true;
        QTest::newRow("disconnected before") << false;
    }
    void closingWithTheSettingsWindowOpen()
    {
        QFETCH(bool, connected);
        InstallProgramWindows();
        const auto noWindows = qScopeGuard([] {
            SetSettingsWindowFactory({});
            SetEmailListWindowFactory({});
        });
        fx.main->WorkspaceSave = [] { return ProcessWorkSpaceSave(); };
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        const QString key = QStringLiteral("127.0.0.1:%1").arg(sim.port());
        CreateLocation(QStringLiteral("127.0.0.1"), QString::number(sim.port()), QStringLiteral("adm"));
        QTRY_COMPARE_WITH_TIMEOUT(LineStatus(FindSiteLine(key)), QStringLiteral("Logged in as Admin"),
                                  QarnTest::scaled(15000));
        if (!connected)
            DisconnectLocation(FindSiteLine(key));

        // Hosts > Location Settings for the site, and an edit on its logging page.
        fx.main->lstDisplay->setCurrentIndex(fx.main->IndexOf(FindSiteLine(key)));
        emit fx.main->mnuLocations->aboutToShow();
        fx.main->mnuSettings->trigger();
        frmSettings *settings = frmSettings::Current();
        QVERIFY(settings);
        QVERIFY(!LineChecked(FindSiteLine(key)));
        QVERIFY(LocationAt(Host2Index(key))->Logging.LogInt != 45);
        settings->Logging()->txtLogInt->setText(QStringLiteral("45"));

        QVERIFY(fx.main->close());
        QVERIFY(!frmSettings::Current());
        const WorkspaceData saved = ParseWorkspace(readAll(WorkspaceFile()));
        QCOMPARE(saved.sites.size(), size_t(1));
        QCOMPARE(saved.sites[0].key, key);
        QCOMPARE(saved.sites[0].connected, connected);
        QCOMPARE(int(saved.sites[0].Logging.LogInt), 45);
    }

    // The server ends on its own handle: a call still open is answered empty, and a later call
    // starts a new server.
    void requestServerEndsByItsOwnHandle()
    {
        EndRequestServer(); // none left from an earlier case
        RequestProxy proxy;
        const qint64 first = RequestServerProcessId();
        QVERIFY(processAlive(first));
        QString answer = QStringLiteral("none");
        connect(&proxy, &RequestObject::DownloadComplete, this,
                [&answer](const QString &, qint32, const QString &, const QString &raw) { answer = raw; });
        // A port nobody answers on within the call's time-out.
        QVERIFY(proxy.HTTPReq_DOWNLOAD(QStringLiteral("127.0.0.1"), 9, QStringLiteral("vardata.htm"), 30000));
        QVERIFY(EndRequestServer());
        QVERIFY(!processAlive(first));
        QCOMPARE(RequestServerProcessId(), qint64(0));
        QTRY_COMPARE_WITH_TIMEOUT(answer, QString(), QarnTest::scaled(5000));
        QVERIFY(!EndRequestServer()); // none runs now
        answer = QStringLiteral("none");
        QVERIFY(proxy.HTTPReq_DOWNLOAD(QStringLiteral("127.0.0.1"), 9, QStringLiteral("vardata.htm"), 100));
        QVERIFY(processAlive(RequestServerProcessId()));
        QVERIFY(RequestServerProcessId() != first);
        QTRY_VERIFY_WITH_TIMEOUT(answer.isEmpty(), QarnTest::scaled(5000));
        EndRequestServer();
    }

    void closingWithoutSitesStillSavesWritesAndWaits()
    {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(fx.main->close());
        QVERIFY(clock.elapsed() >= 2000);
        QCOMPARE(saves, 1);
        QCOMPARE(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE")), WorkspaceFile());
    }

    // On a full disk the files keep what they held: the operator, asked, closes without saving, and
    // a box says what else could not be written before the window (and its event list) goes.
    void closingOnAFullDiskSaysWhatWasNotWritten()
    {
        QVERIFY(IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"),
                                     QStringLiteral("500"), Options().SettingsFile()));
        const QByteArray settings = readAll(Options().SettingsFile());
        fx.main->WorkspaceSave = [] { return ProcessWorkSpaceSave(); };
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw one"));
        FileSave::setFaultForTests([](const QString &) { return QStringLiteral("No space left on device"); });
        const auto noFault = qScopeGuard([] { FileSave::setFaultForTests({}); });
        boxes.clear();
        boxes.captionAnswers = {QStringLiteral("Close without saving")};
        QVERIFY(fx.main->close());
        QCOMPARE(boxes.texts.size(), 2);
        QVERIFY2(boxes.texts[0].startsWith(QStringLiteral("The workspace could not be saved to \"")),
                 qPrintable(boxes.texts[0]));
        QVERIFY(boxes.texts[1].contains(QStringLiteral("The options file \"") + Options().SettingsFile() +
                                        QStringLiteral("\" could not be written (No space left on device)")));
        QCOMPARE(readAll(Options().SettingsFile()), settings);
        QVERIFY(!QFile::exists(WorkspaceFile()));
    }

    void secondCloseDuringTheWaitIsIgnored()
    {
        // A second request to close (the system's, say) arrives while the first one waits.
        bool secondAccepted = true;
        QTimer::singleShot(500, this, [this, &secondAccepted] {
            QCloseEvent again;
            QApplication::sendEvent(fx.main, &again);
            secondAccepted = again.isAccepted();
        });
        QVERIFY(fx.main->close());
        QVERIFY(!secondAccepted);
        QCOMPARE(saves, 1);
    }
};

QARN_TEST_MAIN(tst_Shutdown)
#include "tst_shutdown.moc"
