// The poll tick: round robin over the monitor windows, log-in with a stored password, the password
// prompt without one, the values page and the full download at every 31st poll.
#include "CoreTestSupport.h"
#include "WinTimer.h"
#include "modLifecycle.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
const QString S(QChar(8));
QString pages(const INETThread *q)
{
    QStringList out;
    for (const QString &r : q->Queue())
        out << (r.startsWith(QStringLiteral("GET")) ? r.section(S, 3, 3) : r.section(S, 0, 0));
    return out.join(QLatin1Char(','));
}
} // namespace

class tst_PollScheduler : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
    }
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    void emptyTableKeepsIndexZero()
    {
        for (int i = 0; i < 3; ++i) {
            fx.main->tmrDownload_Timer();
            QCOMPARE(fx.main->PollIndex, qint16(0));
        }
    }

    void fullDownloadAtEvery31stPoll()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        frmMeter *m = Meters[0];
        INETThread *q = m->QueObj();
        // Not logged in: the log-in is queued.
        fx.main->tmrDownload_Timer();
        QCOMPARE(pages(q), QStringLiteral("pwstat_sp=p,logindata.htm"));
        fx.main->tmrDownload_Timer();
        QCOMPARE(pages(q), QStringLiteral("pwstat_sp=p,logindata.htm")); // the waiting log-in is not doubled
        q->ClearQue();
        m->setAccLevel(1); // the log-in answer
        QList<int> full;
        for (int poll = 1; poll <= 63; ++poll) {
            fx.main->tmrDownload_Timer();
            const QString p = pages(q);
            if (p == QLatin1String("lbldata.htm,setdata.htm,alarmdata.htm"))
                full << poll;
            else
                QCOMPARE(p, QStringLiteral("vardata.htm"));
            q->ClearQue();
        }
        QCOMPARE(full, (QList<int>{1, 32, 63}));
        QCOMPARE(m->LblUpdateCounter(), qint16(0));
    }

    void roundRobinVisitsEveryWindow()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit3"), QStringLiteral("80"), QStringLiteral("pw"));
        DisconnectLocation(FindSiteRow(QStringLiteral("unit2:80")));
        for (int i = 0; i < 3; ++i) {
            Meters[i]->setAccLevel(2);
            Meters[i]->setLblUpdateCounter(0);
        }
        QList<qint16> order;
        for (int tick = 0; tick < 6; ++tick) {
            order << fx.main->PollIndex;
            fx.main->tmrDownload_Timer();
        }
        QCOMPARE(order, (QList<qint16>{0, 1, 2, 0, 1, 2}));
        // Each connected site was visited twice; the unchecked one gets nothing.
        QCOMPARE(Meters[0]->LblUpdateCounter(), qint16(2));
        QCOMPARE(Meters[1]->LblUpdateCounter(), qint16(0));
        QCOMPARE(Meters[2]->LblUpdateCounter(), qint16(2));
        QCOMPARE(pages(Meters[1]->QueObj()), QString());
        // A smaller table after a rebuild is caught up: one idle tick, then index 0.
        fx.main->PollIndex = 7;
        fx.main->tmrDownload_Timer();
        QCOMPARE(fx.main->PollIndex, qint16(0));
    }

    void sitesAreVisitedAtTheScanInterval()
    {
        for (int i = 1; i <= 3; ++i)
            CreateLocation(QStringLiteral("unit%1").arg(i), QStringLiteral("80"), QStringLiteral("pw"));
        for (int i = 0; i < 3; ++i) {
            Meters[i]->setAccLevel(1);
            Meters[i]->setLblUpdateCounter(0);
        }
        fx.main->tmrDownload->setInterval(200);
        QTest::qWait(1900); // about 9 ticks: 3 per site
        fx.main->tmrDownload->setEnabled(false);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(Meters[i]->LblUpdateCounter() >= 2 && Meters[i]->LblUpdateCounter() <= 4,
                     qPrintable(QString::number(Meters[i]->LblUpdateCounter())));
    }

    void siteWithoutPasswordOpensThePanel()
    {
        fx.main->show();
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QString());
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("81"), QString());
        fx.main->tmrDownload_Timer();
        QTreeWidgetItem *r1 = FindSiteRow(QStringLiteral("unit1:80"));
        QCOMPARE(fx.main->SelItem(), r1);
        QVERIFY(fx.main->picLocation->isVisible());
        QVERIFY(!RowChecked(r1)); // taken offline until the panel is closed
        QCOMPARE(fx.main->txtHost->text(), QStringLiteral("unit1"));
        QCOMPARE(fx.main->txtPort->text(), QStringLiteral("80"));
        QCOMPARE(fx.main->txtPW->text(), QString());
        QVERIFY(fx.main->txtPW->styleSheet().contains(QStringLiteral("#FF0000")));
        QVERIFY(fx.main->ReconnectOnCancel);
        QVERIFY(Meters[0]->QueObj()->Queue().isEmpty());
        // The second password-less site waits while the panel is open.
        fx.main->tmrDownload_Timer();
        QCOMPARE(fx.main->SelItem(), r1);
        QVERIFY(RowChecked(FindSiteRow(QStringLiteral("unit2:81"))));
        // Cancel reconnects the first site.
        fx.main->cmdAddUpdate[0]->click();
        QVERIFY(!fx.main->picLocation->isVisible());
        QVERIFY(RowChecked(r1));
        fx.main->tmrDownload_Timer(); // index 0 again: the panel comes back for the first site
        QCOMPARE(fx.main->SelItem(), r1);
        QVERIFY(fx.main->picLocation->isVisible());
    }
};

QARN_TEST_MAIN(tst_PollScheduler)
#include "tst_pollscheduler.moc"
