// The 33 alarm events: list texts, presence against the site record and the display's enabled
// gauges and LEDs, the alarm names and the re-arm conditions, in one table over every event.
#include "AlarmEvents.h"
#include "LocationRecord.h"
#include "SiteParts.h" // SiteDisplay

#include <QTest>

namespace {
const QStringList AllStates{"lo1", "lo2", "lo3",  "lo4",  "hi1",   "hi2",
                            "hi3", "hi4", "ext1", "ext2", "cust1", "cust2"};

// A site with distinct names for every alarm, input and LED, everything monitored and shown, and
// every state off.
struct Site
{
    LocationRecord rec;
    SiteDisplay display;
    Site()
    {
        for (int i = 0; i < 4; ++i) {
            rec.LowerAlarm[i].Name = QStringLiteral("Lo%1").arg(i + 1);
            rec.UpperAlarm[i].Name = QStringLiteral("Hi%1").arg(i + 1);
        }
        rec.ExtInput[0].Name = QStringLiteral("Door");
        rec.ExtInput[1].Name = QStringLiteral("Flood");
        rec.CustomLED[0].Name = QStringLiteral("Service");
        rec.CustomLED[1].Name = QStringLiteral("Standby");
        rec.AlarmMonEnabled.fill(true);
        display.gaugeEnabled.fill(true);
        display.ledExtEnabled.fill(true);
        display.ledCustEnabled.fill(true);
        display.valuesShownSinceConnect = true;
    }
    AlarmSiteView view() const { return {rec, display, QStringLiteral("10.0.0.5:80"), true, true, 0}; }

    // States: "lo1"-"lo4", "hi1"-"hi4", "ext1", "ext2", "cust1", "cust2".
    void setState(const QString &item, bool on)
    {
        const int n = item.right(1).toInt() - 1;
        if (item.startsWith(QLatin1String("lo")))
            rec.LowerAlarm[n].Active = on;
        else if (item.startsWith(QLatin1String("hi")))
            rec.UpperAlarm[n].Active = on;
        else if (item.startsWith(QLatin1String("ext")))
            rec.ExtInput[n].IsOn = on;
        else if (item.startsWith(QLatin1String("cust")))
            rec.CustomLED[n].IsOn = on;
        else
            QFAIL(qPrintable(item));
    }
    void setStates(const QStringList &on)
    {
        for (const QString &item : AllStates)
            setState(item, on.contains(item));
    }
    // Flags: "ame0"-"ame9", gauges "ch1"-"ch4", LEDs "ledext1", "ledext2", "ledcust1", "ledcust2".
    void setFlag(const QString &flag, bool on)
    {
        const int n = flag.right(1).toInt();
        if (flag.startsWith(QLatin1String("ame")))
            rec.AlarmMonEnabled[n] = on;
        else if (flag.startsWith(QLatin1String("ch")))
            display.gaugeEnabled[n - 1] = on;
        else if (flag.startsWith(QLatin1String("ledext")))
            display.ledExtEnabled[n - 1] = on;
        else if (flag.startsWith(QLatin1String("ledcust")))
            display.ledCustEnabled[n - 1] = on;
        else
            QFAIL(qPrintable(flag));
    }
};

const QStringList AllFlags{"ame0", "ame1", "ame2",    "ame3",    "ame4",     "ame5",
                           "ame6", "ame7", "ame8",    "ame9",    "ch1",      "ch2",
                           "ch3",  "ch4",  "ledext1", "ledext2", "ledcust1", "ledcust2"};
} // namespace

class tst_AlarmEvents : public QObject
{
    Q_OBJECT
private slots:
    // Per event: its list text; the states that make it present (all others off) and its alarm
    // name then; the flags it needs (each alone switched off makes it absent, every other flag
    // does not matter); the states that arm it again.
    void catalogue_data()
    {
        QTest::addColumn<int>("idx");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("presentStates");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QStringList>("rearmStates");
        using L = QStringList;
        auto row = [](int idx, const char *text, L present, const char *name, L flags, L rearm) {
            QTest::addRow("%d %s", idx, text)
                << idx << QString::fromLatin1(text) << present << QString::fromLatin1(name) << flags << rearm;
        };
        row(0, "Lower ON (CH1)", {"lo1"}, "Lo1 ON (CH1)", {"ame0", "ch1"}, {});
        row(1, "Lower ON (CH2)", {"lo2"}, "Lo2 ON (CH2)", {"ame1", "ch2"}, {});
        row(2, "Lower ON (CH3)", {"lo3"}, "Lo3 ON (CH3)", {"ame2", "ch3"}, {});
        row(3, "Lower ON (CH4)", {"lo4"}, "Lo4 ON (CH4)", {"ame3", "ch4"}, {});
        row(4, "Lower ON (CH1 AND CH2)", {"lo1", "lo2"}, "Lo1 ON (CH1) and Lo2 ON (CH2)",
            {"ame0", "ame1", "ch1", "ch2"}, {});
        row(5, "Lower OFF (CH1)", {}, "Lo1 OFF (CH1)", {"ame0", "ch1"}, {"lo1"});
        row(6, "Lower OFF (CH2)", {}, "Lo2 OFF (CH2)", {"ame1", "ch2"}, {"lo2"});
        row(7, "Lower OFF (CH3)", {}, "Lo3 OFF (CH3)", {"ame2", "ch3"}, {"lo3"});
        row(8, "Lower OFF (CH4)", {}, "Lo4 OFF (CH4)", {"ame3", "ch4"}, {"lo4"});
        row(9, "Lower OFF (CH1 AND CH2)", {}, "Lo1 OFF (CH1) and Lo2 OFF (CH2)",
            {"ame0", "ame1", "ch1", "ch2"}, {"lo1", "lo2"});
        row(10, "Upper ON (CH1)", {"hi1"}, "Hi1 ON (CH1)", {"ame4", "ch1"}, {});
        row(11, "Upper ON (CH2)", {"hi2"}, "Hi2 ON (CH2)", {"ame5", "ch2"}, {});
        row(12, "Upper ON (CH3)", {"hi3"}, "Hi3 ON (CH3)", {"ame6", "ch3"}, {});
        row(13, "Upper ON (CH4)", {"hi4"}, "Hi4 ON (CH4)", {"ame7", "ch4"}, {});
        row(14, "Upper ON (CH1 AND CH2)", {"hi1", "hi2"}, "Hi1 ON (CH1) and Hi2 ON (CH2)",
            {"ame4", "ame5", "ch1", "ch2"}, {});
        row(15, "Upper OFF (CH1)", {}, "Hi1 OFF (CH1)", {"ame4", "ch1"}, {"hi1"});
        row(16, "Upper OFF (CH2)", {}, "Hi2 OFF (CH2)", {"ame5", "ch2"}, {"hi2"});
        row(17, "Upper OFF (CH3)", {}, "Hi3 OFF (CH3)", {"ame6", "ch3"}, {"hi3"});
        row(18, "Upper OFF (CH4)", {}, "Hi4 OFF (CH4)", {"ame7", "ch4"}, {"hi4"});
        row(19, "Upper OFF (CH1 AND CH2)", {}, "Hi1 OFF (CH1) and Hi2 OFF (CH2)",
            {"ame4", "ame5", "ch1", "ch2"}, {"hi1", "hi2"});
        row(20, "External 1 ON", {"ext1"}, "Door ON (EXT1)", {"ame8", "ledext1"}, {});
        row(21, "External 2 ON", {"ext2"}, "Flood ON (EXT2)", {"ame9", "ledext2"}, {});
        row(22, "External 1 AND 2 ON", {"ext1", "ext2"}, "Door ON (EXT1) and Flood ON (EXT2)",
            {"ame8", "ame9", "ledext1", "ledext2"}, {});
        row(23, "External 1 OFF", {}, "Door OFF (EXT1)", {"ame8", "ledext1"}, {"ext1"});
        row(24, "External 2 OFF", {}, "Flood OFF (EXT2)", {"ame9", "ledext2"}, {"ext2"});
        row(25, "External 1 AND 2 OFF", {}, "Door OFF (EXT1) and Flood OFF (EXT2)",
            {"ame8", "ame9", "ledext1", "ledext2"}, {"ext1", "ext2"});
        row(26, "Custom 1 ON", {"cust1"}, "Service ON (CUST1)", {"ledcust1"}, {});
        row(27, "Custom 2 ON", {"cust2"}, "Standby ON (CUST2)", {"ledcust2"}, {});
        row(28, "Custom 1 AND 2 ON", {"cust1", "cust2"}, "Service ON (CUST1) and Standby ON (CUST2)",
            {"ledcust1", "ledcust2"}, {});
        row(29, "Custom 1 OFF", {}, "Service OFF (CUST1)", {"ledcust1"}, {"cust1"});
        row(30, "Custom 2 OFF", {}, "Standby OFF (CUST2)", {"ledcust2"}, {"cust2"});
        row(31, "Custom 1 AND 2 OFF", {}, "Service OFF (CUST1) and Standby OFF (CUST2)",
            {"ledcust1", "ledcust2"}, {"cust1", "cust2"});
    }
    void catalogue()
    {
        QFETCH(int, idx);
        QFETCH(QString, text);
        QFETCH(QStringList, presentStates);
        QFETCH(QString, name);
        QFETCH(QStringList, flags);
        QFETCH(QStringList, rearmStates);
        const auto event = qint16(idx);
        QCOMPARE(EmailEventTexts().size(), 33);
        QCOMPARE(EmailEventTexts().at(idx), text);

        Site s;
        s.setStates(presentStates);
        AlarmTestResult r = TestAlarmPresent(event, s.view());
        QVERIFY(r.Present);
        QCOMPARE(r.AlarmName, name);
        // Present means not re-armed, whatever the flags.
        QVERIFY(!AlarmRearmed(event, s.view()));

        // Each flag it needs, switched off alone, makes it absent (and the name empty); the
        // states alone decide the re-arm.
        for (const QString &flag : flags) {
            s.setFlag(flag, false);
            r = TestAlarmPresent(event, s.view());
            QVERIFY2(!r.Present && r.AlarmName.isEmpty(), qPrintable(flag));
            QVERIFY2(!AlarmRearmed(event, s.view()), qPrintable(flag));
            s.setFlag(flag, true);
        }
        // Every other flag off together changes nothing.
        for (const QString &flag : AllFlags)
            if (!flags.contains(flag))
                s.setFlag(flag, false);
        QVERIFY(TestAlarmPresent(event, s.view()).Present);

        // Nor does any state of another item.
        const QStringList own = presentStates + rearmStates;
        QStringList others;
        for (const QString &item : AllStates)
            if (!own.contains(item))
                others << item;
        s.setStates(presentStates + others);
        QVERIFY(TestAlarmPresent(event, s.view()).Present);

        // Armed again only when every item has reversed: one item back is not enough for AND.
        Site back;
        back.setStates(rearmStates);
        QVERIFY(AlarmRearmed(event, back.view()));
        QVERIFY(!TestAlarmPresent(event, back.view()).Present);
        if (name.contains(QLatin1String(" and "))) {
            QStringList half = presentStates;
            if (half.isEmpty())
                half = QStringList{rearmStates.first()}; // OFF: one item on again
            else
                half.removeFirst(); // ON: one item cleared
            back.setStates(half);
            QVERIFY(!AlarmRearmed(event, back.view()));
            QVERIFY(!TestAlarmPresent(event, back.view()).Present);
        }
    }

    // "Disconnected": present only while the site's line exists and is unchecked; armed again
    // whenever the site counts no time-outs.
    void disconnected_data()
    {
        QTest::addColumn<bool>("rowPresent");
        QTest::addColumn<bool>("rowChecked");
        QTest::addColumn<int>("timeouts");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("rearmed");
        QTest::newRow("unchecked line") << true << false << 0 << true << true;
        QTest::newRow("unchecked, time-outs counting") << true << false << 2 << true << false;
        QTest::newRow("connected") << true << true << 0 << false << true;
        QTest::newRow("connected, time-outs counting") << true << true << 1 << false << false;
        QTest::newRow("no line") << false << false << 0 << false << true;
    }
    void disconnected()
    {
        QFETCH(bool, rowPresent);
        QFETCH(bool, rowChecked);
        QFETCH(int, timeouts);
        QFETCH(bool, present);
        QFETCH(bool, rearmed);
        QCOMPARE(EmailEventTexts().at(DisconnectedEvent), QStringLiteral("Disconnected"));
        Site s;
        // Nothing of the unit counts: its display reset, monitoring off.
        s.display = SiteDisplay();
        s.rec.AlarmMonEnabled.fill(false);
        const AlarmSiteView v{s.rec,      s.display,  QStringLiteral("pump.plant.test:8080"),
                              rowPresent, rowChecked, quint8(timeouts)};
        const AlarmTestResult r = TestAlarmPresent(DisconnectedEvent, v);
        QCOMPARE(r.Present, present);
        QCOMPARE(r.AlarmName, present ? QStringLiteral("pump.plant.test:8080 disconnected") : QString());
        QCOMPARE(AlarmRearmed(DisconnectedEvent, v), rearmed);
    }

    void outsideTheCatalogue_data()
    {
        QTest::addColumn<int>("idx");
        QTest::newRow("-1") << -1;
        QTest::newRow("33 (no event)") << 33;
        QTest::newRow("100") << 100;
    }
    void outsideTheCatalogue()
    {
        QFETCH(int, idx);
        Site s;
        // Whatever the site shows, and in every state.
        for (const QStringList &states :
             {QStringList{}, QStringList{"lo1", "lo2", "ext1", "cust1", "cust2"}}) {
            s.setStates(states);
            const AlarmSiteView v{s.rec, s.display, QStringLiteral("k:1"), true, false, 0};
            QCOMPARE(TestAlarmPresent(qint16(idx), v).Present, false);
            QCOMPARE(TestAlarmPresent(qint16(idx), v).AlarmName, QString());
            QCOMPARE(AlarmRearmed(qint16(idx), v), false);
        }
    }

    // A display reset (disconnect) leaves no unit event present until the data is shown again,
    // and an alarm switched on while unmonitored counts as soon as monitoring and display allow.
    void displayAndMonitoringGateTheUnitsEvents()
    {
        Site s;
        s.setStates({"lo1", "ext2", "cust1"});
        // Reset, as a disconnect resets it: the widgets off, the values shown before still shown.
        s.display.gaugeEnabled.fill(false);
        s.display.ledExtEnabled.fill(false);
        s.display.ledCustEnabled.fill(false);
        for (qint16 e = 0; e < DisconnectedEvent; ++e)
            QVERIFY2(!TestAlarmPresent(e, s.view()).Present, qPrintable(EmailEventTexts().at(e)));

        s.rec.AlarmMonEnabled[0] = false;
        s.display.gaugeEnabled[0] = true;
        QVERIFY(!TestAlarmPresent(0, s.view()).Present);
        s.rec.AlarmMonEnabled[0] = true;
        QVERIFY(TestAlarmPresent(0, s.view()).Present);
    }

    // Names come from the unit as they are: an empty one leaves the leading blank, and nothing is
    // escaped or trimmed.
    void namesAsTheUnitGivesThem()
    {
        Site s;
        s.rec.LowerAlarm[0].Name.clear();
        s.rec.ExtInput[1].Name = QStringLiteral(" <Flood & Sump> ");
        s.setStates({"lo1", "ext2"});
        QCOMPARE(TestAlarmPresent(0, s.view()).AlarmName, QStringLiteral(" ON (CH1)"));
        QCOMPARE(TestAlarmPresent(21, s.view()).AlarmName, QStringLiteral(" <Flood & Sump>  ON (EXT2)"));
    }
};

QTEST_GUILESS_MAIN(tst_AlarmEvents)
#include "tst_alarmevents.moc"
