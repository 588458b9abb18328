// Creating, updating, removing, connecting and disconnecting sites; the main window's caption and
// the per-site state that the lifecycle drives, headless. The windows' side (the main window's
// title, the operator's tick, a monitor window's close box and relay commands) is tested in
// tests/app/tst_lifecyclewindow.
#include "CoreTestSupport.h"
#include "InstallMonitor.h"
#include "InstallNotifications.h"
#include "MeterWindowState.h"
#include "NotificationPass.h"
#include "SoftwareLogCycle.h"
#include "WinTimer.h"
#include "modLifecycle.h"
#include "modWorkspace.h"

#include <QSignalSpy>

// Each slot starts from the fixture set up in init and torn down in cleanup, so sites made in one
// slot do not reach the next. The factory and the box recorder are installed once for the whole
// class.
class tst_Lifecycle : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

private slots:
    // These run once, before any slot creates a site, so every site made later carries the
    // monitor's parts and the notification pass that the checks reach through the ::of calls.
    void initTestCase()
    {
        factory.install();
        boxes.install();
        ProvideMonitorSiteParts();
        InstallNotifications();
    }
    // The recorder lives across slots and collects every box it is shown. Clearing it here lets
    // duplicateKeysAreRefused compare the whole list of titles and texts.
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
        boxes.titles.clear();
    }
    void cleanup() { fx.tearDown(); }

    // A new site's defaults are access level 0, label counter 30, connected, and both its email
    // and log timers running. Its line is checked and shows a red icon with no status, and the
    // poll timer is on.
    void firstSiteTakesElementZero()
    {
        SetWorkspaceFile(QStringLiteral("/sites/plant.qvw"));
        QSignalSpy caption(SiteEvents::instance(), &SiteEvents::mainCaptionChanged);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw1"));
        QCOMPARE(ProgramSiteTable().siteCount(), 1);
        QCOMPARE(MeterAt(0)->HostPortIDx(), QStringLiteral("unit1:80"));
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("pw1"));
        QCOMPARE(MeterAt(0)->accLevel(), qint16(0));
        QCOMPARE(MeterAt(0)->LblUpdateCounter(), qint16(30));
        QVERIFY(MeterAt(0)->Connected());
        QVERIFY(NotificationPass::of(MeterAt(0))->tmrProcessEmails()->isEnabled());
        QCOMPARE(SoftwareLogCycle::of(MeterAt(0))->tmrLogTMR()->isEnabled(), true); // log interval 180
        QCOMPARE(SoftwareLogCycle::of(MeterAt(0))->LogInterval, qint16(180));
        QCOMPARE(fx.rowCount(), 1);
        SiteLine *r = fx.row(0);
        QCOMPARE(LineText(r), QStringLiteral("unit1:80"));
        QCOMPARE(r->site, MeterAt(0));
        QVERIFY(LineChecked(r));
        QCOMPARE(LineIcon(r), QStringLiteral("red"));
        QCOMPARE(LineStatus(r), QString());
        QVERIFY(PollTimer()->isEnabled());
        QVERIFY(WorkspaceModified());
        // The caption is the application title followed by the workspace's file name in brackets.
        // The star appears because creating a site marks the workspace modified.
        QCOMPARE(MainCaption(), Options().AppTitle() + QStringLiteral(" [plant.qvw*]"));
        QVERIFY(!caption.isEmpty());
        QCOMPARE(caption.last().at(0).toString(), MainCaption());

        CreateLocation(QStringLiteral("unit2"), QStringLiteral("8080"), QStringLiteral("pw2"));
        QCOMPARE(ProgramSiteTable().siteCount(), 2);
        // Two sites give records at index 0 and 1 and none at 2. The first site created takes
        // index 0 and the second index 1.
        QVERIFY(LocationAt(1) && !LocationAt(2)); // each site with its record
        QCOMPARE(Host2Index(QStringLiteral("unit2:8080")), qint16(1));
        QCOMPARE(fx.rowCount(), 2);
        SetWorkspaceModified(false);
        UpdateMainCaption();
        QCOMPARE(MainCaption(), Options().AppTitle() + QStringLiteral(" [plant.qvw]"));
        QCOMPARE(caption.last().at(0).toString(), MainCaption());
        // A path with backslashes yields the same kind of bare name, "plant2.qvw", so the caption
        // splits the path at either separator.
        SetWorkspaceFile(QStringLiteral("C:\\sites\\plant2.qvw"));
        UpdateMainCaption();
        QCOMPARE(MainCaption(), Options().AppTitle() + QStringLiteral(" [plant2.qvw]"));
        QCOMPARE(caption.last().at(0).toString(), MainCaption());
    }

    // The default log file is the site's key made safe, with the colon turned into an underscore,
    // plus " Software Log.html" in the data folder. The email subject uses the host alone. The
    // file is removed first so that the expected name is free.
    void loggingDefaults()
    {
        QFile existing(Options().DataFolder() + QStringLiteral("/unit1_80 Software Log.html"));
        QFile::remove(existing.fileName());
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw1"));
        const LogSettings &l = LocationAt(0)->Logging;
        QCOMPARE(l.LogFile, Options().DataFolder() + QStringLiteral("/unit1_80 Software Log.html"));
        QCOMPARE(l.LogInt, qint16(180));
        QCOMPARE(l.LogDelInt, qint16(0));
        QCOMPARE(l.LogSizeLimit, qint16(10240));
        QCOMPARE(l.LogAutoPrint, quint8(0));
        QCOMPARE(l.LogAutoEmail, quint8(0));
        QCOMPARE(l.LogEmailAddr, QString());
        QCOMPARE(l.LogEmailSubj, QStringLiteral("Software Log delivery for unit1"));
        QCOMPARE(l.LogAlarmSym[0], QStringLiteral("*"));
        QCOMPARE(l.LogAlarmSym[1], QStringLiteral("#"));
        QVERIFY(!l.LogAppendMarkers);

        // A file is now present under unit1_80's log name. The site unit1:81 still gets its own
        // unit1_81 name, so that file leaves another key's log name unchanged.
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("81"), QStringLiteral("pw1"));
        QCOMPARE(LocationAt(1)->Logging.LogFile,
                 Options().DataFolder() + QStringLiteral("/unit1_81 Software Log.html"));
        QFile::remove(existing.fileName());
    }

    // Host case is ignored and the port is compared as a number, so "080" matches 80. The last row
    // repeats unit2:81 exactly, as it stands.
    void duplicateKeysAreRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("same key") << "unit1"
                                  << "80";
        QTest::newRow("host in other case") << "UNIT1"
                                            << "80";
        QTest::newRow("mixed case") << "Unit1"
                                    << "80";
        QTest::newRow("port with leading zero") << "unit1"
                                                << "080";
        QTest::newRow("other site") << "unit2"
                                    << "81";
    }
    void duplicateKeysAreRefused()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("81"), QStringLiteral("pw"));
        // The modified flag is cleared here, so its check below shows that a refused creation
        // leaves the workspace unmodified.
        SetWorkspaceModified(false);
        CreateLocation(host, port, QStringLiteral("other"));
        QCOMPARE(ProgramSiteTable().siteCount(), 2);
        QCOMPARE(fx.rowCount(), 2);
        QVERIFY(!WorkspaceModified());
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Notification")});
        QCOMPARE(boxes.texts,
                 QStringList{host + QStringLiteral(" already exists in the list.  Host not added.")});
        // toInt turns "080" into 80, so the lookup finds the site that was kept. Its old password
        // "pw" shows that the refused call changed nothing.
        QCOMPARE(MeterAt(Host2Index(host + ":" + QString::number(port.toInt())))->accPW(),
                 QStringLiteral("pw"));
    }

    void updateRefusesAnotherSitesKey_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("another site's key") << "unit2"
                                            << "81" << false;
        QTest::newRow("another site's key in other case") << "UNIT2"
                                                          << "81" << false;
        QTest::newRow("its own key in other case") << "UNIT1"
                                                   << "80" << true;
        QTest::newRow("a new key") << "unit3"
                                   << "82" << true;
    }
    // An update may take its own key in another case or a new key. It is refused for another
    // site's key in any case, and then the site, its line and its password are left as they were.
    void updateRefusesAnotherSitesKey()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, accepted);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("81"), QStringLiteral("pw"));
        UpdateLocation(MeterAt(0), host, port, QStringLiteral("newpw"));
        // The key is built from the text as given, so an accepted "UNIT1" keeps its capitals in
        // the site's key and on its line.
        const QString key = host + QLatin1Char(':') + port;
        if (accepted) {
            QVERIFY(boxes.texts.isEmpty());
            QCOMPARE(MeterAt(0)->HostPortIDx(), key);
            QCOMPARE(LineText(fx.row(0)), key);
            QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("newpw"));
        } else {
            QCOMPARE(boxes.texts,
                     QStringList{host + QStringLiteral(" already exists in the list.  Host not added.")});
            QCOMPARE(MeterAt(0)->HostPortIDx(), QStringLiteral("unit1:80"));
            QCOMPARE(LineText(fx.row(0)), QStringLiteral("unit1:80"));
            QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("pw"));
        }
        QCOMPARE(MeterAt(1)->HostPortIDx(), QStringLiteral("unit2:81"));
    }

    void updateReconnects_data()
    {
        QTest::addColumn<bool>("wasConnected");
        QTest::newRow("connected site") << true;
        QTest::newRow("disconnected site") << false;
    }
    // Updating a site, connected or not, reconnects it. Its queue empties, access level and
    // timeout count go back to 0, and the label counter goes back to 30. The line is checked and
    // red again with no status.
    void updateReconnects()
    {
        QFETCH(bool, wasConnected);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        SiteState *m = MeterAt(0);
        m->setAccLevel(3);
        m->setTimeoutCnt(2);
        m->setLblUpdateCounter(5);
        SetLineStatus(fx.row(0), QStringLiteral("Logged in as Admin"));
        m->QueObj()->AddQue(QStringLiteral("GET"), m->HostPortIDx(), QStringLiteral("get.spi"),
                            QStringLiteral("a=1"), 5000, QString());
        if (!wasConnected)
            DisconnectLocation(fx.row(0));
        // This marker value shows that the update leaves the rest of the logging record alone and
        // does not rebuild it.
        LocationAt(0)->Logging.LogFile = QStringLiteral("old.html");
        UpdateLocation(MeterAt(0), QStringLiteral("unit9"), QStringLiteral("90"), QStringLiteral("pw9"));
        QVERIFY(m->QueObj()->Queue().isEmpty());
        QCOMPARE(m->accLevel(), qint16(0));
        QCOMPARE(m->timeoutCnt(), quint8(0));
        QCOMPARE(m->LblUpdateCounter(), qint16(30));
        QVERIFY(LineChecked(fx.row(0)));
        QCOMPARE(LineIcon(fx.row(0)), QStringLiteral("red"));
        QCOMPARE(LineStatus(fx.row(0)), QString());
        QVERIFY(m->Connected());
        QVERIFY(WorkspaceModified());
        // The record keeps everything else.
        QCOMPARE(LocationAt(0)->Logging.LogFile, QStringLiteral("old.html"));
    }

    // Disconnecting unchecks the line, makes it black, stops both timers, empties the queue and
    // turns log-now off, but keeps the key and password. Connecting resets the level and counters
    // and starts the timers again.
    void connectAndDisconnect()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        SiteState *m = MeterAt(0);
        m->QueObj()->AddQue(QStringLiteral("GET"), m->HostPortIDx(), QStringLiteral("get.spi"),
                            QStringLiteral("a=1"), 5000, QString());
        MeterWindowState::of(m)->Display.logNowEnabled = true; // as a shown record leaves it
        DisconnectLocation(fx.row(0));
        QVERIFY(!LineChecked(fx.row(0)));
        QCOMPARE(LineIcon(fx.row(0)), QStringLiteral("black"));
        QVERIFY(!NotificationPass::of(m)->tmrProcessEmails()->isEnabled());
        QVERIFY(!SoftwareLogCycle::of(m)->tmrLogTMR()->isEnabled());
        QVERIFY(!m->Connected());
        QVERIFY(m->QueObj()->Queue().isEmpty());
        QVERIFY(!MeterWindowState::of(m)->Display.logNowEnabled);
        QCOMPARE(m->HostPortIDx(), QStringLiteral("unit1:80"));
        QCOMPARE(m->accPW(), QStringLiteral("pw"));

        m->setAccLevel(2);
        m->setLblUpdateCounter(3);
        PollTimer()->setEnabled(false);
        ConnectLocation(fx.row(0));
        // A second connect on a line that is already connected adds no site; the count stays at 1.
        ConnectLocation(fx.row(0));
        QCOMPARE(ProgramSiteTable().siteCount(), 1);
        QVERIFY(LineChecked(fx.row(0)));
        QCOMPARE(LineIcon(fx.row(0)), QStringLiteral("red"));
        QCOMPARE(m->accLevel(), qint16(0));
        QCOMPARE(m->LblUpdateCounter(), qint16(30));
        QVERIFY(NotificationPass::of(m)->tmrProcessEmails()->isEnabled());
        QVERIFY(PollTimer()->isEnabled());
        QVERIFY(m->QueObj()->Queue().isEmpty());
        QCOMPARE(SoftwareLogCycle::of(m)->LogCounter, qint16(0));
        QCOMPARE(SoftwareLogCycle::of(m)->LogInterval, qint16(180));
    }

    // Connecting a line whose text is no site's key records a single error and leaves the line
    // unchecked. Disconnecting it records nothing, so the event count stays at 1.
    void rowOfNoSite()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        // A line whose text is no site's key.
        SiteLine *stray = AddSiteLine(ProgramSiteTable().appendSite(), QStringLiteral("stray:1"));
        QVERIFY(stray);
        ConnectLocation(stray);
        QVERIFY(fx.eventMessages().contains(QStringLiteral("ERROR | Site not found in the list.")));
        QVERIFY(!LineChecked(stray));
        DisconnectLocation(stray); // nothing, no message
        QCOMPARE(fx.eventMessages().size(), 1);
    }

    // Neither folder can be made because a file stands where it would go, so the save that removal
    // needs fails. DeleteLocation then returns false and keeps the site, its line, its timers and
    // the poll timer, and shows one box that names the site. No site is left under the key
    // REMOVEME.
    void failedRemovalKeepsTheSite()
    {
        // A workspace that cannot be written: its folder and the data folder lie under a file.
        const QString blocker = testHome().path() + QStringLiteral("/blocker");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Options().setDataFolder(blocker + QStringLiteral("/data"));
        SetWorkspaceFile(blocker + QStringLiteral("/ws/sites.qvw"));
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("81"), QStringLiteral("pw"));
        PollTimer()->setEnabled(true);
        QVERIFY(!DeleteLocation(MeterAt(1)));
        QCOMPARE(ProgramSiteTable().siteCount(), 2);
        QCOMPARE(MeterAt(1)->HostPortIDx(), QStringLiteral("unit2:81"));
        QCOMPARE(Host2Index(QStringLiteral("REMOVEME")), qint16(-1));
        QCOMPARE(fx.rowCount(), 2);
        QVERIFY(LineChecked(fx.row(1)));
        QVERIFY(MeterAt(1)->Connected());
        QVERIFY(NotificationPass::of(MeterAt(1))->tmrProcessEmails()->isEnabled());
        QVERIFY(PollTimer()->isEnabled());
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].contains(QStringLiteral("unit2:81")));
        // Index 5 holds no site. The call still returns false, but it shows no second box.
        QVERIFY(!DeleteLocation(MeterAt(5)));
        QCOMPARE(boxes.texts.size(), 1);
    }

    void sitePartsGoWithTheirSite()
    {
        // The monitor's parts of a site are the ones the core reaches, one of each per site; they
        // end with their site, and its log timer stops as the site is let go.
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("81"), QStringLiteral("pw"));
        QPointer<SiteState> gone = MeterAt(1);
        QPointer<MeterWindowState> window = MeterWindowState::of(gone);
        QPointer<SoftwareLogCycle> cycle = SoftwareLogCycle::of(gone);
        QCOMPARE(SitePartOf<SiteWindowState>(gone), window.data());
        QCOMPARE(SitePartOf<SiteLogSchedule>(gone), cycle.data());
        QVERIFY(SitePartOf<SiteWindowState>(MeterAt(0)) != window.data());
        QCOMPARE(gone->findChildren<MeterWindowState *>().size(), 1);
        QCOMPARE(gone->findChildren<SoftwareLogCycle *>().size(), 1);
        window->setWindowFrame(QRect(10, 20, 300, 200));
        const QPointer<WinTimer> timer = cycle->tmrLogTMR();
        QVERIFY(timer->isEnabled()); // connected, with a log interval
        bool stoppedAtUnload = false;
        // The lambda runs when unloading is emitted and records whether the log timer had already
        // stopped by then.
        connect(gone, &SiteState::unloading, this, [&] { stoppedAtUnload = !timer->isEnabled(); });

        QVERIFY(DeleteLocation(gone));
        QVERIFY(stoppedAtUnload);
        // The parts end through deferred deletion. Sending the posted DeferredDelete events runs
        // those deletions, so each QPointer reads null afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
        QVERIFY(!window);
        QVERIFY(!cycle);
        QVERIFY(!timer);
        QCOMPARE(ProgramSiteTable().siteCount(), 1);
    }

    void siteKeepsItsStateWhileItsWindowIsHidden()
    {
        // The caption is the key given at the load; hiding the window (its close box) leaves the
        // site connected with its timers running.
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        QPointer<SiteState> m = MeterAt(0);
        QCOMPARE(m->Caption(), QStringLiteral("unit1:80"));
        MeterWindowState::of(m)->setWindowVisible(true);
        QVERIFY(MeterWindowState::of(m)->WindowVisible());
        MeterWindowState::of(m)->setWindowVisible(false);
        // After deferred deletes are run, the site still exists, so hiding its window only hides
        // it and does not delete it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m);
        QVERIFY(!MeterWindowState::of(m)->WindowVisible());
        QVERIFY(m->Connected());
        QVERIFY(NotificationPass::of(m)->tmrProcessEmails()->isEnabled());
        // Changing the key does not change the caption.
        m->setHostPortIDx(QStringLiteral("other:1"));
        QCOMPARE(m->Caption(), QStringLiteral("unit1:80"));
    }
};

QARN_CORE_TEST_MAIN(tst_Lifecycle)
#include "tst_lifecycle.moc"
