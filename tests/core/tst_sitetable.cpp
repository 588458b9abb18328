// The site table and its lookups.
#include "CoreTestSupport.h"
#include "WinTimer.h"

#include <algorithm>

class tst_SiteTable : public QObject
{
    Q_OBJECT
    ScriptedFactory factory;
private slots:
    void initTestCase() { factory.install(); }
    void cleanup()
    {
        DiscardSiteTable();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void placeholder()
    {
        CreateSiteTable();
        QCOMPARE(Meters.size(), 1);
        QCOMPARE(Locations.size(), size_t(1));
        QVERIFY(SiteTableIsPlaceholderOnly());
        QCOMPARE(Host2Index(QString()), qint16(0));
        QVERIFY(isValidIDx(0));
        QVERIFY(!isValidIDx(1));
        QVERIFY(!isValidIDx(-1));
        // The site state exists but is not loaded: no request object was created.
        QVERIFY(!Meters[0]->IsLoaded());
        QVERIFY(factory.objects.isEmpty());
    }

    void host2Index_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("index");
        const QStringList three{"unit1:80", "Unit2:8080", "10.0.0.5:80"};
        QTest::newRow("exact") << three << "Unit2:8080" << 1;
        QTest::newRow("other letter case") << three << "UNIT2:8080" << 1;
        QTest::newRow("lower case of an upper key") << three << "unit2:8080" << 1;
        QTest::newRow("unknown") << three << "unit2:8081" << -1;
        QTest::newRow("prefix only") << three << "unit1:8" << -1;
        QTest::newRow("case twins give the lower index")
            << QStringList{"a:1", "HOST:80", "host:80"} << "Host:80" << 1;
        QTest::newRow("removal marker is a key too") << QStringList{"a:1", "REMOVEME"} << "removeme" << 1;
    }
    void host2Index()
    {
        QFETCH(QStringList, keys);
        CreateSiteTable();
        for (int i = 0; i < keys.size(); ++i) {
            const qint16 idx = i == 0 ? 0 : AppendSiteElement();
            QCOMPARE(idx, qint16(i));
            Meters[idx]->setHostPortIDx(keys[i]);
        }
        QFETCH(QString, lookup);
        QFETCH(int, index);
        QCOMPARE(int(Host2Index(lookup)), index);
        QVERIFY(isValidIDx(qint16(keys.size() - 1)));
        QVERIFY(!isValidIDx(qint16(keys.size())));
    }

    // The lookups are kept as maps: they must stay true through every change of a key or a line, a
    // rebuilt table, and a table changed behind their back.
    void lookupsFollowChanges()
    {
        CreateSiteTable();
        Meters[0]->setHostPortIDx(QStringLiteral("a:1"));
        AddSiteRow(0, QStringLiteral("a:1"));
        for (const char *key : {"b:2", "c:3", "B:2"}) {
            const qint16 idx = AppendSiteElement();
            Meters[idx]->setHostPortIDx(QString::fromLatin1(key));
            AddSiteRow(idx, QString::fromLatin1(key));
        }
        QCOMPARE(Host2Index(QStringLiteral("b:2")), qint16(1));
        QVERIFY(KeyTakenByOther(QStringLiteral("b:2"), 1)); // index 3 has it too
        QVERIFY(!KeyTakenByOther(QStringLiteral("c:3"), 2));
        QVERIFY(KeyTakenByOther(QStringLiteral("C:3"), -1));

        // A key moves: the old key finds the twin, the new one this site.
        Meters[1]->setHostPortIDx(QStringLiteral("d:4"));
        QCOMPARE(Host2Index(QStringLiteral("b:2")), qint16(3));
        QCOMPARE(Host2Index(QStringLiteral("D:4")), qint16(1));
        QVERIFY(!KeyTakenByOther(QStringLiteral("b:2"), 3));

        // Lines are found by their own text, which may differ from the key.
        QCOMPARE(FindSiteRow(QStringLiteral("B:2")), &Meters[1]->Row);
        SetRowText(&Meters[1]->Row, QStringLiteral("d:4"));
        QCOMPARE(FindSiteRow(QStringLiteral("b:2")), &Meters[3]->Row);
        QCOMPARE(FindSiteRow(QStringLiteral("d:4")), &Meters[1]->Row);
        SetRowCell(&Meters[2]->Row, QStringLiteral("host"), QStringLiteral("e:5"));
        QCOMPARE(FindSiteRow(QStringLiteral("e:5")), &Meters[2]->Row);
        QVERIFY(!FindSiteRow(QStringLiteral("c:3")));
        RemoveSiteRow(&Meters[3]->Row);
        QVERIFY(!FindSiteRow(QStringLiteral("b:2")));
        QCOMPARE(Host2Index(QStringLiteral("b:2")), qint16(3)); // the site keeps its key
        AddSiteRow(3, QStringLiteral("B:2"));
        QCOMPARE(FindSiteRow(QStringLiteral("b:2")), &Meters[3]->Row);

        // A table changed behind the lookups' back is found out and looked at afresh.
        Meters.swapItemsAt(0, 2);
        QCOMPARE(Host2Index(QStringLiteral("a:1")), qint16(2));
        QCOMPARE(Host2Index(QStringLiteral("e:5")), qint16(-1));
        QCOMPARE(FindSiteRow(QStringLiteral("e:5")), &Meters[0]->Row);
        Meters.swapItemsAt(0, 2);

        // A rebuilt table starts its lookups again.
        CreateSiteTable();
        QCOMPARE(Host2Index(QStringLiteral("a:1")), qint16(-1));
        QCOMPARE(Host2Index(QString()), qint16(0));
        QVERIFY(!FindSiteRow(QStringLiteral("a:1")));
    }

    void recordsStayInPlaceWhileTheTableGrows()
    {
        CreateSiteTable();
        LocationRecord *first = LocationAt(0);
        first->UnitName = QStringLiteral("first");
        for (int i = 0; i < 200; ++i)
            AppendSiteElement();
        QCOMPARE(LocationAt(0), first);
        QCOMPARE(first->UnitName, QStringLiteral("first"));
        QCOMPARE(Locations.size(), size_t(Meters.size()));
        // New records are empty.
        QCOMPARE(LocationAt(200)->UnitName, QString());
        QCOMPARE(LocationAt(200)->Logging.LogInt, qint16(0));
    }

    void discardUnloadsSites()
    {
        CreateSiteTable();
        AppendSiteElement();
        Meters[1]->QueObj(); // loads the site and creates its request object
        QCOMPARE(factory.objects.size(), 1);
        QPointer<SiteState> w = Meters[1].data();
        DiscardSiteTable();
        QVERIFY(Meters.isEmpty());
        QVERIFY(!isValidIDx(0));
        QCOMPARE(Host2Index(QString()), qint16(-1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(factory.objects.first().isNull());
    }

    // Sites loaded together (a workspace of any size) run their notification passes at points
    // spread over the 10 s period, never two at the same point and never in one block.
    void notificationPassesSpreadOverThePeriod_data()
    {
        QTest::addColumn<int>("sites");
        QTest::addColumn<int>("widestGapMs");
        QTest::newRow("10 sites") << 10 << 2400;
        QTest::newRow("1000 sites") << 1000 << 30;
    }
    void notificationPassesSpreadOverThePeriod()
    {
        QFETCH(int, sites);
        QFETCH(int, widestGapMs);
        CreateSiteTable();
        std::vector<int> phases;
        for (int i = 0; i < sites; ++i) {
            const qint16 idx = i == 0 ? 0 : AppendSiteElement();
            MeterAt(idx)->setHostPortIDx(QStringLiteral("10.0.%1.%2:80").arg(i / 256).arg(i % 256));
            WinTimer *t = MeterAt(idx)->tmrProcessEmails();
            QCOMPARE(t->interval(), 10000);
            QVERIFY(t->isRunning());
            phases.push_back(t->phase());
        }
        std::sort(phases.begin(), phases.end());
        QVERIFY(phases.front() >= 0 && phases.back() < 10000);
        QVERIFY(std::adjacent_find(phases.begin(), phases.end()) == phases.end());
        int widest = phases.front() + 10000 - phases.back();
        for (size_t i = 1; i < phases.size(); ++i)
            widest = std::max(widest, phases[i] - phases[i - 1]);
        QVERIFY2(widest <= widestGapMs, qPrintable(QString::number(widest)));
    }
};

QARN_CORE_TEST_MAIN(tst_SiteTable)
#include "tst_sitetable.moc"
