// The poll tick, headless: round robin over the sites, log-in with a stored password, the password
// prompt without one, the values page and the full download at every 31st poll.
#include "CoreTestSupport.h"
#include "WinTimer.h"
#include "modLifecycle.h"

#include "TestMainWindow.h"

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
            tmrDownload_Timer();
            QCOMPARE(PollIndex, qint16(0));
        }
    }

    void fullDownloadAtEvery31stPoll()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        SiteState *m = MeterAt(0);
        INETThread *q = m->QueObj();
        // Not logged in: the log-in is queued.
        tmrDownload_Timer();
        QCOMPARE(pages(q), QStringLiteral("pwstat_sp=p,logindata.htm"));
        tmrDownload_Timer();
        QCOMPARE(pages(q), QStringLiteral("pwstat_sp=p,logindata.htm")); // the waiting log-in is not doubled
        q->ClearQue();
        m->setAccLevel(1); // the log-in answer
        QList<int> full;
        for (int poll = 1; poll <= 63; ++poll) {
            tmrDownload_Timer();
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

    void roundRobinVisitsEverySite()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit3"), QStringLiteral("80"), QStringLiteral("pw"));
        DisconnectLocation(FindSiteLine(QStringLiteral("unit2:80")));
        for (int i = 0; i < 3; ++i) {
            MeterAt(i)->setAccLevel(2);
            MeterAt(i)->setLblUpdateCounter(0);
        }
        QList<qint16> order;
        for (int tick = 0; tick < 6; ++tick) {
            order << PollIndex;
            tmrDownload_Timer();
        }
        QCOMPARE(order, (QList<qint16>{0, 1, 2, 0, 1, 2}));
        // Each connected site was visited twice; the unchecked one gets nothing.
        QCOMPARE(MeterAt(0)->LblUpdateCounter(), qint16(2));
        QCOMPARE(MeterAt(1)->LblUpdateCounter(), qint16(0));
        QCOMPARE(MeterAt(2)->LblUpdateCounter(), qint16(2));
        QCOMPARE(pages(MeterAt(1)->QueObj()), QString());
        // A smaller table after a rebuild is caught up: one idle tick, then index 0.
        PollIndex = 7;
        tmrDownload_Timer();
        QCOMPARE(PollIndex, qint16(0));
    }

    void sitesAreVisitedAtTheScanInterval()
    {
        for (int i = 1; i <= 3; ++i)
            CreateLocation(QStringLiteral("unit%1").arg(i), QStringLiteral("80"), QStringLiteral("pw"));
        for (int i = 0; i < 3; ++i) {
            MeterAt(i)->setAccLevel(1);
            MeterAt(i)->setLblUpdateCounter(0);
        }
        PollTimer()->setInterval(200);
        QTest::qWait(1900); // about 9 ticks: 3 per site
        PollTimer()->setEnabled(false);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(MeterAt(i)->LblUpdateCounter() >= 2 && MeterAt(i)->LblUpdateCounter() <= 4,
                     qPrintable(QString::number(MeterAt(i)->LblUpdateCounter())));
    }

    void siteWithoutPasswordAsksForIt()
    {
        // The tick asks the main window (through its port) to prompt for the password; nothing is
        // queued for the site. The window's side (its site panel) is tested in
        // tests/app/tst_pollprompt.
        QStringList prompted;
        TestMainWindow window;
        window.passwordPrompt = [&](const QString &key) { prompted << key; };
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QString());
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("81"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit3"), QStringLiteral("82"), QString());
        for (int tick = 0; tick < 3; ++tick)
            tmrDownload_Timer();
        window.passwordPrompt = {};
        QCOMPARE(prompted, (QStringList{QStringLiteral("unit1:80"), QStringLiteral("unit3:82")}));
        QVERIFY(MeterAt(0)->QueObj()->Queue().isEmpty());
        QVERIFY(MeterAt(2)->QueObj()->Queue().isEmpty());
        QCOMPARE(pages(MeterAt(1)->QueObj()), QStringLiteral("pwstat_sp=p,logindata.htm"));
        // Without a main window the prompt goes nowhere and the tick goes on.
        tmrDownload_Timer();
        QCOMPARE(PollIndex, qint16(1));
        QVERIFY(MeterAt(0)->QueObj()->Queue().isEmpty());
    }
};

QARN_CORE_TEST_MAIN(tst_PollScheduler)
#include "tst_pollscheduler.moc"
