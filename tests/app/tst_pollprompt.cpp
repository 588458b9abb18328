// The poll tick asking for a missing password through the main window: it opens the site panel
// for the site's row with the password field marked, takes the site offline until the panel is
// confirmed or cancelled, and leaves the other sites waiting while the panel is open. The poll
// scheduler itself is tested headless in tests/core/tst_pollscheduler.
#include "AppTestSupport.h"
#include "Base64.h"
#include "DataProtection.h"
#include "WorkspaceRecords.h"
#include "modLifecycle.h"
#include "modWorkspace.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

class tst_PollPrompt : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
    }
    void cleanupTestCase() { MessageBoxRecorder::uninstall(); }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
    }
    void cleanup()
    {
        QVERIFY(fx.listShowsCore());
        fx.tearDown();
    }

    void siteWithoutPasswordOpensThePanel()
    {
        fx.main->show();
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QString());
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("81"), QString());
        tmrDownload_Timer();
        SiteLine *r1 = FindSiteLine(QStringLiteral("unit1:80"));
        QCOMPARE(fx.main->SelItem(), r1);
        QVERIFY(fx.main->sitePanel()->picLocation->isVisible());
        QVERIFY(!LineChecked(r1)); // taken offline until the panel is closed
        QVERIFY(!MeterAt(0)->Connected());
        QCOMPARE(fx.main->sitePanel()->txtHost->text(), QStringLiteral("unit1"));
        QCOMPARE(fx.main->sitePanel()->txtPort->text(), QStringLiteral("80"));
        QCOMPARE(fx.main->sitePanel()->txtPW->text(), QString());
        QVERIFY(fx.main->sitePanel()->txtPW->styleSheet().contains(QStringLiteral("#FF0000")));
        QVERIFY(fx.main->sitePanel()->ReconnectOnCancel);
        QVERIFY(MeterAt(0)->QueObj()->Queue().isEmpty());
        QVERIFY(fx.listShowsCore());
        // The second password-less site waits while the panel is open.
        emit fx.main->tmrDownload->timeout(); // the window's poll timer runs the core's tick
        QCOMPARE(fx.main->SelItem(), r1);
        QVERIFY(LineChecked(FindSiteLine(QStringLiteral("unit2:81"))));
        // Cancel reconnects the first site.
        fx.main->sitePanel()->cmdAddUpdate[0]->click();
        QVERIFY(!fx.main->sitePanel()->picLocation->isVisible());
        QVERIFY(LineChecked(r1));
        QVERIFY(MeterAt(0)->Connected());
        tmrDownload_Timer(); // index 0 again: the panel comes back for the first site
        QCOMPARE(fx.main->SelItem(), r1);
        QVERIFY(fx.main->sitePanel()->picLocation->isVisible());
    }

    void siteWithAnUnreadablePasswordOpensThePanel()
    {
        // A stored password this user cannot unprotect: the site asks for it as one without a
        // password does.
        QString damaged = ProtectSecret(QStringLiteral("unitpw"));
        damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == QLatin1Char('A') ? 'B' : 'A';
        const QString path = testHome().path() + QStringLiteral("/foreign.qvw");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (const QString &r :
                 {QStringLiteral("[NEWHOST]far:80"), QStringLiteral("[HOST.ACCPW]") + damaged,
                  QStringLiteral("[HOST.CONNECTED]1")})
                WriteBinString(f, r);
        }
        fx.main->show();
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(MeterAt(0)->accPW(), QString());
        QCOMPARE(MeterAt(0)->KeptPW, damaged);
        PollIndex = 0;
        tmrDownload_Timer();
        QVERIFY(!fx.main->sitePanel()->picLocation->isHidden());
        QCOMPARE(fx.main->sitePanel()->txtHost->text(), QStringLiteral("far"));
        QVERIFY(!MeterAt(0)->Connected()); // offline until the panel is confirmed or cancelled
        fx.main->sitePanel()
            ->cmdAddUpdate[0]
            ->click(); // cancel: the site is connected again, still without password
        QVERIFY(MeterAt(0)->Connected());
        QVERIFY(LineChecked(FindSiteLine(QStringLiteral("far:80"))));
        QCOMPARE(MeterAt(0)->KeptPW, damaged);
        QFile::remove(path);
    }
};

QARN_TEST_MAIN(tst_PollPrompt)
#include "tst_pollprompt.moc"
