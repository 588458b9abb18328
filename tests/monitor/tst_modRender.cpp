// Showing a site record: the unit's pages are built by the simulated unit's page code, read by the
// page parser into the site record, and UpdateData then writes the main-list row and the monitor
// window. Also the gauge thresholds.
#include "../core/CoreTestSupport.h"
#include "AlarmStates.h"
#include "Channel.h"
#include "LED.h"
#include "PageParser.h"
#include "RelayBox.h"
#include "UnitPages.h"
#include "modRender.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>

namespace {
const QString Key = QStringLiteral("10.0.0.5:80");

QString page(const UnitState &s, const QString &name)
{
    QString text;
    for (const QString &l : UnitPages::pageLines(s, name, 3))
        text += l + QStringLiteral("\r\n");
    return text;
}

// The record of site 0 as the unit's pages give it, in the order the program reads them after a
// log-in: labels, settings and alarm settings, then the values.
void readUnit(const UnitState &s)
{
    LocationRecord &rec = Locations[0];
    QVERIFY(PageParser::StoreLabelsPage(page(s, PageParser::LabelsPage), rec));
    QVERIFY(PageParser::StoreSettingsPage(page(s, PageParser::SettingsPage), rec));
    QVERIFY(PageParser::StoreAlarmPage(page(s, PageParser::AlarmsPage), rec));
    QVERIFY(PageParser::StoreValuesPage(page(s, PageParser::ValuesPage), rec));
}

QString cell(const QString &column)
{
    return RowCell(FindSiteRow(Key), column);
}

QWidget *child(QWidget *parent, const QString &name)
{
    return parent->findChild<QWidget *>(name);
}
} // namespace

class tst_modRender : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    frmMeter *meter = nullptr;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        factory.install();
    }
    void init()
    {
        fx.setUp();
        meter = Meters[0];
        meter->setHostPortIDx(Key);
        AddSiteRow(Key);
        meter->setConnected(true);
        meter->setAccLevel(3);
        QFile::remove(ErrorLogFile());
    }
    void cleanup() { fx.tearDown(); }

    void rowCells_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("cells"); // name, ch1-ch4, cust, ext, relays

        const QStringList defaults{"North Pump House", "12.01 V", "13.28 V", QString::fromUtf8("22.56 °C"),
                                   "-4.08 dB",         "0, 1",    "0, 0",    "1, 0, 0, 0, 0, 0"};
        QTest::newRow("unit as delivered") << QString() << defaults;
        QStringList relays = defaults;
        relays[5] = QStringLiteral("0, 0");
        relays[7] = QStringLiteral("1, 0, 1, 0, 0, 0");
        QTest::newRow("relays 1 and 3 on, custom LEDs off") << QStringLiteral("relays") << relays;
        QStringList inputs = defaults;
        inputs[6] = QStringLiteral("1, 1");
        inputs[5] = QStringLiteral("1, 0");
        QTest::newRow("inputs on") << QStringLiteral("inputs") << inputs;
        QStringList units = defaults;
        units[1] = QStringLiteral("12.01 ");
        QTest::newRow("channel without units") << QStringLiteral("no units") << units;
        QStringList readings = defaults;
        readings[1] = QStringLiteral("0.00 V");
        readings[2] = QStringLiteral("24.90 V");
        readings[3] = QString::fromUtf8("-20.51 °C");
        readings[4] = QStringLiteral("-40.00 dB");
        QTest::newRow("scale ends") << QStringLiteral("readings") << readings;
    }
    void rowCells()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, cells);
        UnitState s = UnitState::defaults();
        if (change == QLatin1String("relays")) {
            s.relays[2].on = true;
            s.customLeds[1].on = false;
        } else if (change == QLatin1String("inputs")) {
            s.extInputs[0].on = s.extInputs[1].on = true;
            s.customLeds[0].on = true;
            s.customLeds[1].on = false;
        } else if (change == QLatin1String("no units")) {
            s.channels[0].units.clear();
        } else if (change == QLatin1String("readings")) {
            s.channels[0].raw = 0;
            s.channels[1].raw = 255;
            s.channels[2].raw = 0;
            s.channels[3].raw = 0;
        }
        readUnit(s);
        UpdateData(0, true);
        const QStringList columns{"name", "ch1", "ch2", "ch3", "ch4", "cust", "ext", "relays"};
        QStringList got;
        for (const QString &c : columns)
            got << cell(c);
        QCOMPARE(got, cells);
        QCOMPARE(cell(QStringLiteral("status")), QString());
        // A relay byte other than 1 is written as it stands in the row.
        Locations[0].Relay[4].IsOn = 2;
        UpdateData(0, true);
        QCOMPARE(cell(QStringLiteral("relays")).split(QStringLiteral(", ")).value(4), QStringLiteral("2"));
    }

    void windowShowsRecord()
    {
        UnitState s = UnitState::defaults();
        s.channels[1].monitorEnabled = false;
        s.lowerAlarms[1].active = true; // channel 2: lower alarm
        s.upperAlarms[0].active = true; // channel 1: upper alarm
        s.lowerAlarms[3].active = true; // channel 4: both, the lower one counts
        s.upperAlarms[3].active = true;
        s.lowerAlarms[0].tolerance = 25; // 64 on the gauge
        s.upperAlarms[0].tolerance = 80; // 204
        s.lowerAlarms[2].tolerance = 50; // temperature: 60 of 120
        s.upperAlarms[2].tolerance = 90; // 108
        s.relays[3].locked = true;
        s.extInputs[1].on = true;
        s.alarmStateBits = 5;
        s.alarms[1].sequence = QStringLiteral("BAAf@@@@@@@");
        readUnit(s);
        Locations[0].Relay[5].IsOn = 2;
        meter->ResetLocation();
        UpdateData(0, false);

        QCOMPARE(meter->windowTitle(), QStringLiteral("North Pump House [10.0.0.5:80]"));
        const QStringList names{"Mains Supply", "Battery", "Temperature", "Sound Level"};
        const QStringList mins{"0.0", "0.0", "-20.0", "-40.0"};
        const QStringList maxs{"25.0", "25.0", "100.0", "6.0"};
        const QStringList values{"12.01", "13.28", "22.56", "-4.08"};
        const QStringList units{"V", "V", QString::fromUtf8("°C"), "dB"};
        const QList<int> raws{123, 136, 43, 32};
        const QList<int> lowers{64, 26, 60, 26};
        const QList<int> uppers{204, 229, 108, 229};
        const QList<int> active{2, 1, 0, 1};
        const QStringList lowerNames{"Mains Low", "Battery Low", "Too Cold", "Silence"};
        const QStringList upperNames{"Mains High", "Battery High", "Too Hot", "Noise"};
        for (int i = 0; i < 4; ++i) {
            const Channel *g = meter->CH(i);
            QCOMPARE(g->meterCaption(), names[i]);
            QCOMPARE(g->Enabled(), i != 1);
            QCOMPARE(g->meterMIN(), quint8(0));
            QCOMPARE(g->meterMAX(), quint8(i == 2 ? 120 : 255));
            QCOMPARE(g->meterMINLabel(), mins[i]);
            QCOMPARE(g->meterMAXLabel(), maxs[i]);
            QCOMPARE(int(g->meterValue()), raws[i]); // the raw byte, not the scaled value
            QCOMPARE(g->meterValueLabel(), values[i]);
            QCOMPARE(g->meterUnitLabel(), units[i]);
            QCOMPARE(int(g->meterLower()), lowers[i]);
            QCOMPARE(int(g->meterUpper()), uppers[i]);
            QCOMPARE(g->lowerState(), i == 1 || i == 3);
            QCOMPARE(g->upperState(), i == 0 || i == 3);
            QCOMPARE(g->activeAlarm(), active[i]);
            QCOMPARE(child(meter->CH(i), QStringLiteral("imgLower"))->toolTip(), lowerNames[i]);
            QCOMPARE(child(meter->CH(i), QStringLiteral("imgUpper"))->toolTip(), upperNames[i]);
        }

        const QStringList custNames{"Service Due", "Standby"};
        const QStringList extNames{"Door", "Flood Sensor"};
        for (int i = 0; i < 2; ++i) {
            QVERIFY(meter->ledCust(i)->Enabled());
            QCOMPARE(meter->ledCust(i)->caption(), custNames[i]);
            QCOMPARE(meter->ledCust(i)->state(), i == 1);
            QVERIFY(meter->ledExt(i)->Enabled());
            QCOMPARE(meter->ledExt(i)->caption(), extNames[i]);
            QCOMPARE(meter->ledExt(i)->state(), i == 1);
        }

        RelayBox *relays = meter->Relays();
        QVERIFY(relays->Enabled());
        const QStringList relayNames{"Pump 1", "Pump 2", "Fan", "Heater", "Siren", "Yard Light"};
        for (int i = 0; i < 6; ++i) {
            auto *latch = relays->findChild<QPushButton *>(QStringLiteral("cmdRelayLatch(%1)").arg(i));
            QCOMPARE(latch->text(), relayNames[i]);
            QCOMPARE(relays->rowState(i), i == 0); // the byte 2 of relay 6 shows as off
            QCOMPARE(relays->rowLock(i), i == 3);
            // Admin: every row open except the locked one.
            QCOMPARE(latch->isEnabled(), i != 3);
        }

        AlarmStates *alarms = meter->AlarmStates();
        QVERIFY(alarms->Enabled());
        for (int k = 0; k < 9; ++k) {
            QCOMPARE(alarms->alarmState(k), k == 0 || k == 2);
            QCOMPARE(alarms->alarmCaption(k), s.alarms[k].label);
            QCOMPARE(alarms->alarmEnabled(k), k < 2);
        }
        QVERIFY(meter->cmdLogNow()->isEnabled());
    }

    void alarmLights_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("lights");
        QTest::newRow("none") << 0 << "000000000";
        QTest::newRow("first and third") << 5 << "101000000";
        QTest::newRow("ninth only") << 256 << "000000001";
        QTest::newRow("eighth") << 128 << "000000010";
        QTest::newRow("all nine") << 511 << "111111111";
        QTest::newRow("above the ninth") << 512 << "000000000";
    }
    void alarmLights()
    {
        QFETCH(int, bits);
        QFETCH(QString, lights);
        Locations[0].AlarmStateBits = bits;
        UpdateData(0, false);
        QString got;
        for (int k = 0; k < 9; ++k)
            got += meter->AlarmStates()->alarmState(k) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, lights);
    }

    void alarmCaptionStyleFollowsElevenCharacterSequences()
    {
        LocationRecord &rec = Locations[0];
        rec.AlarmSeq[0] = QStringLiteral("AEAf@@@@@@@");
        UpdateData(0, false);
        QVERIFY(meter->AlarmStates()->alarmEnabled(0));
        rec.AlarmSeq[0] = QStringLiteral("@EAf@@@@@@"); // 10 characters: not a sequence
        UpdateData(0, false);
        QVERIFY(meter->AlarmStates()->alarmEnabled(0));
        rec.AlarmSeq[0] = QStringLiteral("@EAf@@@@@@@"); // trigger "Disabled"
        UpdateData(0, false);
        QVERIFY(!meter->AlarmStates()->alarmEnabled(0));
        rec.AlarmSeq[0] = QString();
        UpdateData(0, false);
        QVERIFY(!meter->AlarmStates()->alarmEnabled(0));
    }

    void thresholds_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("threshold"); // -1: overflow
        QTest::newRow("10 %") << 0 << 10 << 26;
        QTest::newRow("25 %") << 0 << 25 << 64;
        QTest::newRow("30 %") << 1 << 30 << 76;
        QTest::newRow("50 %") << 3 << 50 << 127;
        QTest::newRow("100 %") << 0 << 100 << 255;
        QTest::newRow("0 %") << 0 << 0 << 0;
        QTest::newRow("temperature 50 %") << 2 << 50 << 60;
        QTest::newRow("temperature 100 %") << 2 << 100 << 120;
        QTest::newRow("temperature 212 %") << 2 << 212 << 254;
        QTest::newRow("temperature 213 %") << 2 << 213 << -1;
        QTest::newRow("101 %") << 0 << 101 << -1;
        QTest::newRow("255 %") << 3 << 255 << -1;
    }
    void thresholds()
    {
        QFETCH(int, channel);
        QFETCH(int, tolerance);
        QFETCH(int, threshold);
        const auto t = GaugeThreshold(channel, quint8(tolerance));
        QCOMPARE(t.has_value(), threshold >= 0);
        if (t)
            QCOMPARE(int(*t), threshold);
    }

    void overflowingToleranceKeepsThreshold()
    {
        LocationRecord &rec = Locations[0];
        rec.LowerAlarm[0].Tolerance = 10;
        rec.UnitName = QStringLiteral("Before");
        UpdateData(0, false);
        QCOMPARE(int(meter->CH(0)->meterLower()), 26);
        rec.LowerAlarm[0].Tolerance = 101;
        rec.UnitName = QStringLiteral("After");
        rec.Channels[3].RawValue = 77;
        UpdateData(0, false);
        QCOMPARE(int(meter->CH(0)->meterLower()), 26);
        // The rest of the window is drawn all the same.
        QCOMPARE(meter->windowTitle(), QStringLiteral("After [10.0.0.5:80]"));
        QCOMPARE(int(meter->CH(3)->meterValue()), 77);
        const QStringList log = errorLogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const QStringList overflows =
            log.filter(QStringLiteral("Error 6 (Overflow) in procedure UpdateData of "
                                      "Module modMain on line "));
        QCOMPARE(overflows.size(), 1);
    }

    void guards()
    {
        UnitState s = UnitState::defaults();
        readUnit(s);
        const QString title = meter->windowTitle();

        AppClosing = true;
        UpdateData(0, true);
        AppClosing = false;
        QCOMPARE(cell(QStringLiteral("name")), QString());
        QCOMPARE(meter->windowTitle(), title);
        QVERIFY(!meter->Relays()->Enabled());

        UpdateData(1, true);
        UpdateData(-1, true);
        QCOMPARE(cell(QStringLiteral("name")), QString());

        // Not connected: only the row.
        meter->setConnected(false);
        UpdateData(0, true);
        QCOMPARE(cell(QStringLiteral("name")), QStringLiteral("North Pump House"));
        QCOMPARE(meter->windowTitle(), title);
        QVERIFY(!meter->CH(0)->Enabled());
        QVERIFY(!meter->cmdLogNow()->isEnabled());

        // After a settings page (no row flag) the row keeps its cells.
        meter->setConnected(true);
        Locations[0].UnitName = QStringLiteral("Renamed");
        UpdateData(0, false);
        QCOMPARE(cell(QStringLiteral("name")), QStringLiteral("North Pump House"));
        QCOMPARE(meter->windowTitle(), QStringLiteral("Renamed [10.0.0.5:80]"));

        // A site whose row is missing still gets its window drawn; a hidden window is drawn too.
        delete FindSiteRow(Key);
        Locations[0].UnitName = QStringLiteral("No Row");
        QVERIFY(!meter->isVisible());
        UpdateData(0, true);
        QCOMPARE(meter->windowTitle(), QStringLiteral("No Row [10.0.0.5:80]"));
        QVERIFY(meter->CH(0)->renderCount() > 0);
    }

    void unchangedRecordChangesNothing()
    {
        readUnit(UnitState::defaults());
        UpdateData(0, true);
        QSignalSpy cells(fx.main->lstDisplay->model(), &QAbstractItemModel::dataChanged);
        QList<int> renders;
        auto counts = [this] {
            QList<int> n;
            for (int i = 0; i < 4; ++i)
                n << meter->CH(i)->renderCount();
            for (int i = 0; i < 2; ++i)
                n << meter->ledCust(i)->renderCount() << meter->ledExt(i)->renderCount();
            n << meter->Relays()->renderCount() << meter->AlarmStates()->renderCount();
            return n;
        };
        renders = counts();
        QVERIFY(renders[0] > 0);
        UpdateData(0, true);
        QCOMPARE(cells.count(), 0);
        QCOMPARE(counts(), renders);

        // One changed reading writes its own cell and redraws its own gauge only.
        Locations[0].Channels[1].RawValue = 200;
        Locations[0].Channels[1].ScaledValue = 19.53f;
        UpdateData(0, true);
        QCOMPARE(cells.count(), 1);
        QCOMPARE(cell(QStringLiteral("ch2")), QStringLiteral("19.53 V"));
        const QList<int> after = counts();
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(after[i] > renders[i], i == 1);
    }

    void unitNamesStayPlainText()
    {
        LocationRecord &rec = Locations[0];
        rec.UnitName = QStringLiteral("<b>Tank</b> & Co");
        rec.LowerAlarm[0].Name = QStringLiteral("<img src=\"/etc/x.png\">Low");
        rec.UpperAlarm[0].Name = QStringLiteral("High & <Dry>");
        UpdateData(0, true);
        QCOMPARE(cell(QStringLiteral("name")), rec.UnitName);
        QCOMPARE(meter->windowTitle(), QStringLiteral("<b>Tank</b> & Co [10.0.0.5:80]"));
        // A tooltip that would be taken as markup is shown as the very text the unit sent.
        QTextDocument shown;
        shown.setHtml(child(meter->CH(0), QStringLiteral("imgLower"))->toolTip());
        QCOMPARE(shown.toPlainText(), rec.LowerAlarm[0].Name);
        QCOMPARE(child(meter->CH(0), QStringLiteral("imgUpper"))->toolTip(), rec.UpperAlarm[0].Name);
    }

    void readingsAsWritten()
    {
        // Readings are single-precision values, written as they read: 1.005 shows as 1.01, in the
        // row and on the gauge, with the user's decimal separator.
        LocationRecord &rec = Locations[0];
        rec.Channels[0].ScaledValue = 1.005f;
        rec.Channels[0].ValueFormat = QStringLiteral("0.00");
        rec.Channels[0].Units = QStringLiteral("V");
        rec.Channels[0].ScaleMin = -0.05f;
        rec.Channels[0].ScaleMax = 2.25f;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        UpdateData(0, true);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(cell(QStringLiteral("ch1")), QStringLiteral("1,01 V"));
        QCOMPARE(meter->CH(0)->meterValueLabel(), QStringLiteral("1,01"));
        QCOMPARE(meter->CH(0)->meterMINLabel(), QStringLiteral("-0,1"));
        QCOMPARE(meter->CH(0)->meterMAXLabel(), QStringLiteral("2,3"));
    }
};

QARN_TEST_MAIN(tst_modRender)
#include "tst_modRender.moc"
