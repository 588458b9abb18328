// The site table and its lookups.
#include "CoreTestSupport.h"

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
        // The window exists but is not loaded: no request object was created.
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

    void discardUnloadsWindows()
    {
        CreateSiteTable();
        AppendSiteElement();
        Meters[1]->QueObj(); // loads the window and creates its request object
        QCOMPARE(factory.objects.size(), 1);
        QPointer<frmMeter> w = Meters[1].data();
        DiscardSiteTable();
        QVERIFY(Meters.isEmpty());
        QVERIFY(!isValidIDx(0));
        QCOMPARE(Host2Index(QString()), qint16(-1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(factory.objects.first().isNull());
    }
};

QARN_TEST_MAIN(tst_SiteTable)
#include "tst_sitetable.moc"
