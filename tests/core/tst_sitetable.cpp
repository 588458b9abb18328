// The site table: its elements, the placeholder, its lookups, and what a holder of a site sees when
// the site leaves the table.
#include "CoreTestSupport.h"
#include "InstallNotifications.h"
#include "NotificationPass.h"
#include "SiteTable.h"
#include "WinTimer.h"

#include <algorithm>

class tst_SiteTable : public QObject
{
    Q_OBJECT
    ScriptedFactory factory;
private slots:
    void initTestCase()
    {
        factory.install();
        InstallNotifications();
    }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void placeholder()
    {
        SiteTable table;
        table.resetSites();
        QCOMPARE(table.siteCount(), 1);
        QVERIFY(table.LocationAt(0));
        QVERIFY(table.isPlaceholderOnly());
        QVERIFY(!table.firstSite());
        QCOMPARE(table.Host2Index(QString()), qint16(0));
        QVERIFY(table.isValidIDx(0));
        QVERIFY(!table.isValidIDx(1));
        QVERIFY(!table.isValidIDx(-1));
        // The site exists but is not loaded: no request object was created.
        QVERIFY(!table.MeterAt(0)->IsLoaded());
        QVERIFY(factory.objects.isEmpty());
        QCOMPARE(table.MeterAt(0)->Table(), &table);
        // The first site takes the placeholder's element; every other one is appended.
        SiteState *first = table.addSite();
        QCOMPARE(first, table.MeterAt(0));
        first->setHostPortIDx(QStringLiteral("a:1"));
        QVERIFY(!table.isPlaceholderOnly());
        QCOMPARE(table.firstSite(), first);
        SiteState *second = table.addSite();
        QCOMPARE(table.siteCount(), 2);
        QCOMPARE(table.indexOfSite(second), qint16(1));
        QCOMPARE(table.firstSite(), first);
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
        SiteTable table;
        table.resetSites();
        for (int i = 0; i < keys.size(); ++i) {
            SiteState *site = i == 0 ? table.MeterAt(0) : table.appendSite();
            QCOMPARE(table.indexOfSite(site), qint16(i));
            site->setHostPortIDx(keys[i]);
        }
        QFETCH(QString, lookup);
        QFETCH(int, index);
        QCOMPARE(int(table.Host2Index(lookup)), index);
        QCOMPARE(table.siteByKey(lookup), table.MeterAt(qint16(index)));
        QVERIFY(table.isValidIDx(qint16(keys.size() - 1)));
        QVERIFY(!table.isValidIDx(qint16(keys.size())));
    }

    // The lookups are kept as maps: they must stay true through every change of a key or a line and
    // a rebuilt table.
    void lookupsFollowChanges()
    {
        ProgramSiteTable().resetSites();
        SiteTable &table = ProgramSiteTable();
        SiteState *a = table.MeterAt(0);
        a->setHostPortIDx(QStringLiteral("a:1"));
        AddSiteLine(a, QStringLiteral("a:1"));
        for (const char *key : {"b:2", "c:3", "B:2"}) {
            SiteState *site = table.appendSite();
            site->setHostPortIDx(QString::fromLatin1(key));
            AddSiteLine(site, QString::fromLatin1(key));
        }
        SiteState *b = table.MeterAt(1), *c = table.MeterAt(2), *twin = table.MeterAt(3);
        QCOMPARE(table.Host2Index(QStringLiteral("b:2")), qint16(1));
        QVERIFY(table.keyTakenByOther(QStringLiteral("b:2"), b)); // index 3 has it too
        QVERIFY(!table.keyTakenByOther(QStringLiteral("c:3"), c));
        QVERIFY(table.keyTakenByOther(QStringLiteral("C:3"), nullptr));

        // A key moves: the old key finds the twin, the new one this site.
        b->setHostPortIDx(QStringLiteral("d:4"));
        QCOMPARE(table.Host2Index(QStringLiteral("b:2")), qint16(3));
        QCOMPARE(table.Host2Index(QStringLiteral("D:4")), qint16(1));
        QCOMPARE(table.siteByKey(QStringLiteral("D:4")), b);
        QVERIFY(!table.keyTakenByOther(QStringLiteral("b:2"), twin));
        // A key taken back by a lower index is found before the twin again.
        b->setHostPortIDx(QStringLiteral("B:2"));
        QCOMPARE(table.siteByKey(QStringLiteral("b:2")), b);
        b->setHostPortIDx(QStringLiteral("d:4"));

        // Lines are found by their own text, which may differ from the key.
        QCOMPARE(FindSiteLine(QStringLiteral("B:2")), &b->Line);
        SetLineText(&b->Line, QStringLiteral("d:4"));
        QCOMPARE(FindSiteLine(QStringLiteral("b:2")), &twin->Line);
        QCOMPARE(FindSiteLine(QStringLiteral("d:4")), &b->Line);
        SetLineText(&c->Line, QStringLiteral("e:5"));
        QCOMPARE(FindSiteLine(QStringLiteral("e:5")), &c->Line);
        QVERIFY(!FindSiteLine(QStringLiteral("c:3")));
        RemoveSiteLine(&twin->Line);
        QVERIFY(!FindSiteLine(QStringLiteral("b:2")));
        QCOMPARE(table.Host2Index(QStringLiteral("b:2")), qint16(3)); // the site keeps its key
        AddSiteLine(twin, QStringLiteral("B:2"));
        QCOMPARE(FindSiteLine(QStringLiteral("b:2")), &twin->Line);

        // A rebuilt table starts its lookups again.
        table.resetSites();
        QCOMPARE(table.Host2Index(QStringLiteral("a:1")), qint16(-1));
        QCOMPARE(table.Host2Index(QString()), qint16(0));
        QVERIFY(!FindSiteLine(QStringLiteral("a:1")));
        table.discardSites();
    }

    // A line and a site find each other by key and text, each site its own when two share a key.
    void rowsAndSitesOfOneKey()
    {
        SiteTable table;
        table.resetSites();
        SiteState *first = table.MeterAt(0);
        SiteState *second = table.appendSite();
        SiteState *stray = table.appendSite();
        for (SiteState *s : {first, second}) {
            s->setHostPortIDx(QStringLiteral("host:80"));
            AddSiteLine(s, QStringLiteral("HOST:80"));
        }
        QCOMPARE(LineOfSite(first), &first->Line);
        QCOMPARE(LineOfSite(second), &second->Line);
        QCOMPARE(SiteOfLine(&second->Line), second);
        // A line whose site has another key stands for the site that has its text.
        AddSiteLine(stray, QStringLiteral("host:80"));
        QCOMPARE(SiteOfLine(&stray->Line), first);
        SetLineText(&stray->Line, QStringLiteral("stray:1"));
        QVERIFY(!SiteOfLine(&stray->Line));
        // A site without a line of its key has none; a site out of its table has none either.
        QVERIFY(!LineOfSite(stray));
        table.discardSites();
        QVERIFY(!LineOfSite(first));
        QVERIFY(!SiteOfLine(&first->Line));
    }

    void recordsStayInPlaceWhileTheTableGrows()
    {
        SiteTable table;
        table.resetSites();
        LocationRecord *first = table.LocationAt(0);
        first->UnitName = QStringLiteral("first");
        for (int i = 0; i < 200; ++i)
            table.appendSite();
        QCOMPARE(table.LocationAt(0), first);
        QCOMPARE(first->UnitName, QStringLiteral("first"));
        QCOMPARE(table.siteCount(), 201);
        QCOMPARE(table.LocationAt(200), table.MeterAt(200)->Record());
        // New records are empty.
        QCOMPARE(table.LocationAt(200)->UnitName, QString());
        QCOMPARE(table.LocationAt(200)->Logging.LogInt, qint16(0));
    }

    void discardUnloadsSites()
    {
        SiteTable table;
        table.setQueueMaker([](SiteState *site) { return new INETThread(site); });
        table.resetSites();
        table.appendSite();
        table.MeterAt(1)->QueObj(); // loads the site and creates its request object
        QCOMPARE(factory.objects.size(), 1);
        QPointer<SiteState> w = table.MeterAt(1);
        table.discardSites();
        QCOMPARE(table.siteCount(), 0);
        QVERIFY(!table.isValidIDx(0));
        QCOMPARE(table.Host2Index(QString()), qint16(-1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(factory.objects.first().isNull());
    }

    // Whoever holds a site across a yield finds it gone once it left its table, and still there,
    // under its new key, after a key change.
    void holdersOfASite()
    {
        SiteTable table;
        table.resetSites();
        QPointer<SiteState> held = table.addSite();
        held->setHostPortIDx(QStringLiteral("old:80"));
        held->setHostPortIDx(QStringLiteral("new:80"));
        QVERIFY(SiteInTable(held));
        QCOMPARE(table.siteByKey(QStringLiteral("NEW:80")), held.data());
        QVERIFY(!table.siteByKey(QStringLiteral("old:80")));

        // The table rebuilt (a workspace load): a new site of the same key is another site.
        table.resetSites();
        SiteState *again = table.addSite();
        again->setHostPortIDx(QStringLiteral("new:80"));
        QVERIFY(held);
        QVERIFY(!SiteInTable(held));
        QVERIFY(!held->Record()); // its record went with the old table
        QCOMPARE(table.indexOfSite(held), qint16(-1));
        QVERIFY(!LineOfSite(held));
        QCOMPARE(table.siteByKey(QStringLiteral("new:80")), again);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!held);

        // A site deleted while the table still holds it (the shutdown unloads before it discards)
        // leaves an empty element and no entry in the lookups.
        QPointer<SiteState> unloaded = again;
        again->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!unloaded);
        QCOMPARE(table.siteCount(), 1);
        QVERIFY(table.isValidIDx(0));
        QVERIFY(!table.MeterAt(0));
        QVERIFY(!table.LocationAt(0));
        QCOMPARE(table.Host2Index(QStringLiteral("new:80")), qint16(-1));
        QVERIFY(table.isPlaceholderOnly());
    }

    // A table let go unloads what it still holds.
    void destroyedTableUnloadsItsSites()
    {
        QPointer<SiteState> held;
        int unloaded = 0;
        {
            SiteTable table;
            table.resetSites();
            held = table.appendSite();
            connect(held, &SiteState::unloading, this, [&unloaded] { ++unloaded; });
        }
        QCOMPARE(unloaded, 1);
        QVERIFY(!held);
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
        SiteTable table;
        table.resetSites();
        std::vector<int> phases;
        for (int i = 0; i < sites; ++i) {
            SiteState *site = i == 0 ? table.MeterAt(0) : table.appendSite();
            site->setHostPortIDx(QStringLiteral("10.0.%1.%2:80").arg(i / 256).arg(i % 256));
            WinTimer *t = NotificationPass::of(site)->tmrProcessEmails();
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

    // A site makes its queue at its load through its table's maker: without one it loads without a
    // queue, and a maker handed over later serves the sites not loaded yet. Unloading the site lets
    // the queue release its request object.
    void sitesMakeTheirQueueThroughTheTablesMaker()
    {
        SiteTable table;
        table.resetSites();
        SiteState *first = table.MeterAt(0);
        SiteState *loadedWithout = table.appendSite();
        QVERIFY(!loadedWithout->QueObj());
        QVERIFY(loadedWithout->IsLoaded());

        QList<SiteState *> made;
        table.setQueueMaker([&made](SiteState *site) {
            made << site;
            return new INETThread(site);
        });
        SiteState *later = table.appendSite();
        INETThread *queue = first->QueObj();
        QVERIFY(queue);
        QCOMPARE(queue->parent(), first);
        QCOMPARE(later->QueObj()->parent(), later);
        QCOMPARE(first->QueObj(), queue); // made once
        QVERIFY(!loadedWithout->QueObj());
        QCOMPARE(made, (QList<SiteState *>{first, later}));

        QVERIFY(queue->LocationThread());
        first->Unload();
        QVERIFY(!queue->LocationThread());
        QVERIFY(!queue->tmrQueProc()->isEnabled());
        table.discardSites();
    }

    // A site that left its table (a rebuild) keeps its key and line to itself: the new table's
    // lookups do not follow it.
    void aSiteOutOfItsTableLeavesTheLookupsAlone()
    {
        SiteTable table;
        table.resetSites();
        QPointer<SiteState> old = table.addSite();
        old->setHostPortIDx(QStringLiteral("a:1"));
        AddSiteLine(old, QStringLiteral("a:1"));
        table.resetSites();
        SiteState *site = table.addSite();
        site->setHostPortIDx(QStringLiteral("a:1"));
        AddSiteLine(site, QStringLiteral("a:1"));

        QVERIFY(old);
        old->setHostPortIDx(QStringLiteral("b:1"));
        SetLineText(&old->Line, QStringLiteral("b:1"));
        QCOMPARE(table.siteByKey(QStringLiteral("a:1")), site);
        QCOMPARE(table.siteByLine(QStringLiteral("a:1")), site);
        QVERIFY(!table.siteByKey(QStringLiteral("b:1")));
        QVERIFY(!table.siteByLine(QStringLiteral("b:1")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        QCOMPARE(table.siteByKey(QStringLiteral("a:1")), site);
        table.discardSites();
    }
};

QARN_CORE_TEST_MAIN(tst_SiteTable)
#include "tst_sitetable.moc"
