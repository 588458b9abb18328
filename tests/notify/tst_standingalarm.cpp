// Alarms that are already on when a site's notification passes start: a site created, connected
// again, or read again from the workspace after a Remove Location, whose unit's first values page
// comes before, at or after the site's first pass. The pages are the simulated unit's, answered
// through the site's request queue; the site core stores them, the site monitor shows them, and
// the site's own pass runs on the test's clocks. An alarm that stands from the start is never
// mailed; one that clears and comes back afterwards is mailed once, and so is its "OFF" entry
// when it clears.
#include "../core/CoreTestSupport.h"
#include "InstallMonitor.h"
#include "InstallNotifications.h"
#include "NotificationPass.h"
#include "PageParser.h"
#include "PassTestSupport.h"
#include "UnitPages.h"
#include "modWorkspace.h"

namespace {
const QString Host = QStringLiteral("10.0.0.5");
const QString Key = QStringLiteral("10.0.0.5:80");
} // namespace

class tst_StandingAlarm : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    QTemporaryDir dir;
    PassFixture pf;
    UnitState unit;

    // A site of the unit, created and connected as the Add panel does, with an entry for "Lower ON
    // (CH1)" to ops@ and one for "Lower OFF (CH1)" to off@, both without a wait. The test runs the
    // site's passes itself.
    static SiteState *addSite(const QString &host)
    {
        SiteState *site = CreateLocation(host, QStringLiteral("80"), QStringLiteral("adm"));
        site->Record()->NotifyInfo[0] = QStringLiteral("0\b0\b0");
        site->Record()->NotifyInfo[1] = QStringLiteral("1\b0\b5");
        NotificationPass::of(site)->tmrProcessEmails()->setEnabled(false);
        return site;
    }
    static SiteState *siteOf(const QString &key) { return MeterAt(Host2Index(key)); }

    // The unit answers the site's request for a page.
    void answer(SiteState *site, const QString &page)
    {
        INETThread *queue = site->QueObj();
        queue->AddQue(page, site->HostPortIDx(), page, QString(), 5000, QString());
        queue->tmrQueProc_Timer();
        auto *object = static_cast<ScriptedRequestObject *>(queue->LocationThread());
        QVERIFY(object->busy);
        object->complete(pageText(UnitPages::pageLines(unit, page, 3)));
    }
    // Runs a script on a site: 's' the log-in and the labels, settings and alarm-settings pages (as
    // a connection starts), 'v' the values page, 'p' the site's notification pass, '.' one second
    // on the test's clocks.
    void run(SiteState *site, const QString &script)
    {
        using namespace PageParser;
        for (const QChar c : script) {
            if (c == QLatin1Char('s')) {
                for (const QString &page : {LoginPage, LabelsPage, SettingsPage, AlarmsPage})
                    answer(site, page);
            } else if (c == QLatin1Char('v')) {
                answer(site, ValuesPage);
            } else if (c == QLatin1Char('p')) {
                NotificationPass::of(site)->tmrProcessEmails_Timer();
            } else if (c == QLatin1Char('.')) {
                pf.elapsed += 1000;
                pf.local = pf.local.addSecs(1);
            }
        }
    }
    // The alarm clears and comes back: the "OFF" entry is mailed when it clears, the "ON" entry
    // when it is back, once each.
    void clearsAndComesBack(SiteState *site)
    {
        const QStringList before = pf.mail->recipients();
        unit.lowerAlarms[0].active = false;
        run(site, QStringLiteral("v.p.........p"));
        unit.lowerAlarms[0].active = true;
        run(site, QStringLiteral("v.p.........p"));
        QCOMPARE(pf.mail->recipients(), before + QStringList({"off@plant.test", "ops@plant.test"}));
    }

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
        InstallSiteMonitor();
        InstallNotifications();
        pf.install();
    }
    void cleanupTestCase()
    {
        pf.uninstall();
        MessageBoxRecorder::uninstall();
        ScriptedFactory::uninstall();
    }
    void init()
    {
        fx.setUp();
        pf.setUp();
        Options().EmailSettings().Emails[1] = QStringLiteral("off@plant.test\bOff\bAlways");
        unit = UnitState::defaults();
        unit.adminPassword = QStringLiteral("adm");
        unit.lowerAlarms[0].active = true;
    }
    void cleanup()
    {
        fx.tearDown();
        pf.tearDown();
    }

    // The site is created with its unit's lower alarm on; its first values page comes before, at
    // or after its first pass (the order varies with each site's phase of the ten seconds).
    void atTheStart_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("values page a second before the first pass") << "sv.p.........p";
        QTest::newRow("values page at the first pass, just before it") << "svp..........p";
        QTest::newRow("values page at the first pass, just after it") << "spv..........p";
        QTest::newRow("values page 3 s after the first pass") << "sp...v.......p";
        QTest::newRow("values page after three passes") << "sp.........p.........p...v......p";
        QTest::newRow("log-in and settings pages shown, a pass, then the values page") << "p..s.p...v......p";
    }
    void atTheStart()
    {
        QFETCH(QString, script);
        SiteState *site = addSite(Host);
        run(site, script);
        QVERIFY(site->Record()->LowerAlarm[0].Active);
        QCOMPARE(pf.mail->recipients(), QStringList());
        QCOMPARE(pf.logEntries, 0);
        clearsAndComesBack(site);
        QCOMPARE(pf.logEntries, 2);
    }

    // The site goes offline and comes back with the alarm on: dropped after time-outs (with its
    // disconnecting pass) or disconnected by hand, before or after its first values page was
    // shown. While it is offline the alarm is off for a while; a values page answered meanwhile
    // (a request already on its way) is read into the record but not shown. An alarm that came
    // on while the site was offline, after it had been shown off, is a new one and is mailed.
    void afterAReconnect_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("onBefore"); // the alarm was on before the site went offline
        QTest::addColumn<QString>("offline");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("mailed");
        const QString back = QStringLiteral("p..sv.p.........p");
        QTest::newRow("dropped after its values were shown")
            << "sv.p" << true << true << "..." << back << QStringList{};
        QTest::newRow("dropped before its first values page")
            << "s.p" << true << true << "..." << back << QStringList{};
        QTest::newRow("disconnected by hand before its first values page")
            << "s.p" << false << true << "..." << back << QStringList{};
        QTest::newRow("values page after the first pass back") << "sv.p" << true << true << "..."
                                                               << "p..s.p..v.p" << QStringList{};
        QTest::newRow("a values page read while offline")
            << "sv.p" << false << true << ".v.." << back << QStringList{};
        QTest::newRow("alarm came on while offline")
            << "sv.p" << true << false << "..." << back << QStringList{"ops@plant.test"};
    }
    void afterAReconnect()
    {
        QFETCH(QString, before);
        QFETCH(bool, dropped);
        QFETCH(bool, onBefore);
        QFETCH(QString, offline);
        QFETCH(QString, after);
        QFETCH(QStringList, mailed);
        unit.lowerAlarms[0].active = onBefore;
        SiteState *site = addSite(Host);
        run(site, before);
        if (dropped)
            site->setTimeoutCnt(0); // the third time-out in a row resets the count before the drop
        DisconnectLocation(FindSiteLine(Key));
        if (dropped)
            NotifyLocationDisconnect(site);
        unit.lowerAlarms[0].active = false;
        run(site, offline);
        unit.lowerAlarms[0].active = true;
        ConnectLocation(FindSiteLine(Key));
        NotificationPass::of(site)->tmrProcessEmails()->setEnabled(false);
        run(site, after);
        QCOMPARE(pf.mail->recipients(), mailed);
        clearsAndComesBack(site);
    }

    // Removing another site loads the workspace again: every site starts anew, its slots handled,
    // and the first pass of the site read again may come before its unit's first values page.
    void afterRemoveLocation()
    {
        const QString path = dir.filePath(QStringLiteral("plant.qvw"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        SetWorkspaceFile(path);
        run(addSite(Host), QStringLiteral("sv.p"));
        addSite(QStringLiteral("10.0.0.6"));
        QVERIFY(DeleteLocation(siteOf(QStringLiteral("10.0.0.6:80"))));

        SiteState *site = siteOf(Key);
        QVERIFY(site && site->Connected());
        QCOMPARE(site->Record()->NotifyInfo[0], QStringLiteral("0\b0\b0"));
        NotificationPass::of(site)->tmrProcessEmails()->setEnabled(false);
        run(site, QStringLiteral("p..sv.p.........p"));
        QCOMPARE(pf.mail->recipients(), QStringList());
        clearsAndComesBack(site);
        QVERIFY(boxes.texts.isEmpty());
    }
};

QARN_CORE_TEST_MAIN(tst_StandingAlarm)
#include "tst_standingalarm.moc"
