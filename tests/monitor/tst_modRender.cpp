// Showing a site record, headless: the unit's pages are built by the simulated unit's page code,
// read by the page parser into the site record, and UpdateData then shows it on the main-list line
// (read here through the list's model), the
// site's caption and what its monitor window shows (the site's display data). Also the gauge
// thresholds and the site core's trigger. What a window draws from it is tested in
// window/tst_meterwindow.
#include "../core/CoreTestSupport.h"
#include "InstallMonitor.h"
#include "MeterWindowState.h"
#include "PageParser.h"
#include "SiteListModel.h"
#include "UnitPages.h"
#include "UnitRecord.h"
#include "modRender.h"

#include <QSignalSpy>

namespace {
const QString Key = QStringLiteral("10.0.0.5:80");

// The main list's model over the program's site table, while a test runs.
SiteListModel *g_list = nullptr;

QString cell(const QString &column)
{
    const SiteLine *line = FindSiteLine(Key);
    const int row = line ? g_list->rowOf(line->site) : -1;
    return g_list->index(row, SiteListModel::columnOf(column)).data().toString();
}

// The display data as one line, so that a comparison shows every difference at once:
// g = gauges enabled, c/e = custom LEDs and external inputs enabled, then relays, alarm lights and
// Log Now enabled.
QString enabledFlags(const SiteDisplay &d)
{
    QString s = QStringLiteral("g");
    for (bool b : d.gaugeEnabled)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    s += QStringLiteral(" c");
    for (bool b : d.ledCustEnabled)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    s += QStringLiteral(" e");
    for (bool b : d.ledExtEnabled)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    s += d.relaysEnabled ? QStringLiteral(" r1") : QStringLiteral(" r0");
    s += d.alarmStatesEnabled ? QStringLiteral(" a1") : QStringLiteral(" a0");
    s += d.logNowEnabled ? QStringLiteral(" l1") : QStringLiteral(" l0");
    return s;
}

QList<int> thresholdList(const std::array<std::optional<quint8>, 4> &t)
{
    QList<int> out;
    for (const auto &v : t)
        out << (v ? int(*v) : -1);
    return out;
}
} // namespace

class tst_modRender : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    SiteState *site = nullptr;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        factory.install();
        InstallSiteMonitor();
    }
    void init()
    {
        fx.setUp();
        site = MeterAt(0);
        site->setHostPortIDx(Key);
        AddSiteLine(MeterAt(0), Key);
        site->setConnected(true);
        site->setAccLevel(3);
        QFile::remove(ErrorLogFile());
        g_list = new SiteListModel(&ProgramSiteTable(), {});
    }
    void cleanup()
    {
        delete g_list;
        g_list = nullptr;
        fx.tearDown();
    }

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
        // The unit reports Fahrenheit while its text for the channel is still the Celsius sign.
        QStringList fahrenheit = defaults;
        fahrenheit[3] = QString::fromUtf8("72.60 °F");
        QTest::newRow("Fahrenheit under a Celsius sign") << QStringLiteral("fahrenheit") << fahrenheit;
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
        } else if (change == QLatin1String("fahrenheit")) {
            s.tempInCelsius = false;
        } else if (change == QLatin1String("readings")) {
            s.channels[0].raw = 0;
            s.channels[1].raw = 255;
            s.channels[2].raw = 0;
            s.channels[3].raw = 0;
        }
        readUnit(s);
        UpdateData(MeterAt(0), true);
        const QStringList columns{"name", "ch1", "ch2", "ch3", "ch4", "cust", "ext", "relays"};
        QStringList got;
        for (const QString &c : columns)
            got << cell(c);
        QCOMPARE(got, cells);
        QCOMPARE(cell(QStringLiteral("status")), QString());
        // A relay byte other than 1 is written as it stands in the row.
        LocationAt(0)->Relay[4].IsOn = 2;
        UpdateData(MeterAt(0), true);
        QCOMPARE(cell(QStringLiteral("relays")).split(QStringLiteral(", ")).value(4), QStringLiteral("2"));
    }

    // A connected site's record sets the caption and what its window shows: every gauge whose
    // channel is monitored, every lamp and panel, and the gauges' thresholds from the tolerances.
    void displayFollowsRecord()
    {
        UnitState s = UnitState::defaults();
        s.channels[1].monitorEnabled = false;
        s.lowerAlarms[0].tolerance = 25; // 64 on the gauge
        s.upperAlarms[0].tolerance = 80; // 204
        s.lowerAlarms[2].tolerance = 50; // temperature: 60 of 120
        s.upperAlarms[2].tolerance = 90; // 108
        readUnit(s);
        MeterWindowState::of(site)->ResetLocation();
        QCOMPARE(enabledFlags(MeterWindowState::of(site)->Display), QStringLiteral("g0000 c00 e00 r0 a0 l0"));
        QSignalSpy rendered(MeterWindowState::of(site), &MeterWindowState::rendered);
        QSignalSpy captions(site, &SiteState::captionChanged);
        UpdateData(MeterAt(0), false);

        QCOMPARE(rendered.count(), 1);
        QCOMPARE(captions.count(), 1);
        QCOMPARE(site->Caption(), QStringLiteral("North Pump House [10.0.0.5:80]"));
        QCOMPARE(enabledFlags(MeterWindowState::of(site)->Display), QStringLiteral("g1011 c11 e11 r1 a1 l1"));
        QCOMPARE(thresholdList(MeterWindowState::of(site)->Display.lowerThreshold),
                 (QList<int>{64, 26, 60, 26}));
        QCOMPARE(thresholdList(MeterWindowState::of(site)->Display.upperThreshold),
                 (QList<int>{204, 229, 108, 229}));
        QVERIFY(MeterWindowState::of(site)->Display.rendered);
        QVERIFY(!MeterWindowState::of(site)->Display.resetSinceRender);
        // A settings page without a row flag leaves the row as it was.
        QCOMPARE(cell(QStringLiteral("name")), QString());

        // A reset clears what is enabled and keeps the caption and the thresholds.
        QSignalSpy resets(MeterWindowState::of(site), &MeterWindowState::displayReset);
        MeterWindowState::of(site)->ResetLocation();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(enabledFlags(MeterWindowState::of(site)->Display), QStringLiteral("g0000 c00 e00 r0 a0 l0"));
        QCOMPARE(thresholdList(MeterWindowState::of(site)->Display.lowerThreshold),
                 (QList<int>{64, 26, 60, 26}));
        QCOMPARE(site->Caption(), QStringLiteral("North Pump House [10.0.0.5:80]"));
        QVERIFY(MeterWindowState::of(site)->Display.rendered &&
                MeterWindowState::of(site)->Display.resetSinceRender);
        UpdateData(MeterAt(0), false);
        QVERIFY(!MeterWindowState::of(site)->Display.resetSinceRender);
        QCOMPARE(enabledFlags(MeterWindowState::of(site)->Display), QStringLiteral("g1011 c11 e11 r1 a1 l1"));
    }

    // The site core asks for the record to be shown through its signal once the site monitor is
    // installed.
    void recordChangedShowsTheRecord()
    {
        readUnit(UnitState::defaults());
        QSignalSpy rendered(MeterWindowState::of(site), &MeterWindowState::rendered);
        emit SiteEvents::instance()->recordChanged(MeterAt(0), true);
        QCOMPARE(cell(QStringLiteral("name")), QStringLiteral("North Pump House"));
        QCOMPARE(cell(QStringLiteral("ch1")), QStringLiteral("12.01 V"));
        QCOMPARE(site->Caption(), QStringLiteral("North Pump House [10.0.0.5:80]"));
        QCOMPARE(rendered.count(), 1);
        LocationAt(0)->UnitName = QStringLiteral("Renamed");
        emit SiteEvents::instance()->recordChanged(MeterAt(0), false);
        QCOMPARE(cell(QStringLiteral("name")), QStringLiteral("North Pump House"));
        QCOMPARE(site->Caption(), QStringLiteral("Renamed [10.0.0.5:80]"));
        QCOMPARE(rendered.count(), 2);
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
        LocationRecord &rec = (*LocationAt(0));
        rec.LowerAlarm[0].Tolerance = 10;
        rec.UnitName = QStringLiteral("Before");
        UpdateData(MeterAt(0), false);
        QCOMPARE(thresholdList(MeterWindowState::of(site)->Display.lowerThreshold).value(0), 26);
        rec.LowerAlarm[0].Tolerance = 101;
        rec.UnitName = QStringLiteral("After");
        rec.Channels[3].RawValue = 77;
        QSignalSpy rendered(MeterWindowState::of(site), &MeterWindowState::rendered);
        UpdateData(MeterAt(0), false);
        QCOMPARE(thresholdList(MeterWindowState::of(site)->Display.lowerThreshold).value(0), 26);
        // The rest is shown all the same.
        QCOMPARE(site->Caption(), QStringLiteral("After [10.0.0.5:80]"));
        QCOMPARE(rendered.count(), 1);
        QVERIFY(MeterWindowState::of(site)->Display.relaysEnabled);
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
        const QString caption = site->Caption();
        QCOMPARE(caption, Key); // the caption of a loaded site that was never shown
        QSignalSpy rendered(MeterWindowState::of(site), &MeterWindowState::rendered);

        Options().setAppClosing(true);
        UpdateData(MeterAt(0), true);
        Options().setAppClosing(false);
        QCOMPARE(cell(QStringLiteral("name")), QString());
        QCOMPARE(site->Caption(), caption);
        QVERIFY(!MeterWindowState::of(site)->Display.relaysEnabled);
        QCOMPARE(rendered.count(), 0);

        UpdateData(MeterAt(1), true);
        UpdateData(MeterAt(-1), true);
        QCOMPARE(cell(QStringLiteral("name")), QString());
        QCOMPARE(rendered.count(), 0);

        // Not connected: only the row.
        site->setConnected(false);
        UpdateData(MeterAt(0), true);
        QCOMPARE(cell(QStringLiteral("name")), QStringLiteral("North Pump House"));
        QCOMPARE(site->Caption(), caption);
        QVERIFY(!MeterWindowState::of(site)->Display.gaugeEnabled[0]);
        QVERIFY(!MeterWindowState::of(site)->Display.logNowEnabled);
        QCOMPARE(rendered.count(), 0);

        // After a settings page (no row flag) the row keeps its cells.
        site->setConnected(true);
        LocationAt(0)->UnitName = QStringLiteral("Renamed");
        UpdateData(MeterAt(0), false);
        QCOMPARE(cell(QStringLiteral("name")), QStringLiteral("North Pump House"));
        QCOMPARE(site->Caption(), QStringLiteral("Renamed [10.0.0.5:80]"));
        QCOMPARE(rendered.count(), 1);

        // A site whose row is missing still has its record shown (its window draws it, and one
        // made later shows it).
        RemoveSiteLine(FindSiteLine(Key));
        QVERIFY(!FindSiteLine(Key));
        LocationAt(0)->UnitName = QStringLiteral("No Row");
        UpdateData(MeterAt(0), true);
        QCOMPARE(site->Caption(), QStringLiteral("No Row [10.0.0.5:80]"));
        QCOMPARE(rendered.count(), 2);
        QVERIFY(MeterWindowState::of(site)->Display.gaugeEnabled[0]);
    }

    // The site keeps the record as it was last shown, for a window made later: a page read while
    // the site is not connected changes the row only.
    void shownRecordIsTheLastShown()
    {
        readUnit(UnitState::defaults());
        UpdateData(MeterAt(0), true);
        const auto shown = [this] { return MeterWindowState::of(site)->shownRecord(); };
        QCOMPARE(shown().Channels[0].Name, QStringLiteral("Mains Supply"));
        QCOMPARE(shown().Channels[1].RawValue, quint8(136));
        QCOMPARE(shown().Relay[5].Name, QStringLiteral("Yard Light"));
        QCOMPARE(shown().AlarmLabel[0], QStringLiteral("Mains Fail"));

        site->setConnected(false);
        MeterWindowState::of(site)->ResetLocation();
        LocationRecord &rec = (*LocationAt(0));
        rec.Channels[0].Name = QStringLiteral("Renamed");
        rec.Channels[1].RawValue = 7;
        rec.Channels[1].ScaledValue = 0.68f;
        rec.AlarmStateBits = 3;
        UpdateData(MeterAt(0), true);
        QCOMPARE(cell(QStringLiteral("ch2")), QStringLiteral("0.68 V"));
        QCOMPARE(shown().Channels[0].Name, QStringLiteral("Mains Supply"));
        QCOMPARE(shown().Channels[1].RawValue, quint8(136));
        QCOMPARE(shown().AlarmStateBits, 0);
        // Reset again before it was shown (a second drop): still what was last shown.
        MeterWindowState::of(site)->ResetLocation();
        QCOMPARE(shown().Channels[0].Name, QStringLiteral("Mains Supply"));
        QCOMPARE(shown().AlarmStateBits, 0);

        site->setConnected(true);
        UpdateData(MeterAt(0), false);
        QCOMPARE(shown().Channels[0].Name, QStringLiteral("Renamed"));
        QCOMPARE(shown().Channels[1].RawValue, quint8(7));
        QCOMPARE(shown().AlarmStateBits, 3);
    }

    // An unchanged record writes no cell; a changed reading writes its own cell only.
    void unchangedRecordChangesNothing()
    {
        readUnit(UnitState::defaults());
        UpdateData(MeterAt(0), true);
        QSignalSpy cells(g_list, &QAbstractItemModel::dataChanged);
        QSignalSpy captions(site, &SiteState::captionChanged);
        UpdateData(MeterAt(0), true);
        QCOMPARE(cells.count(), 0);
        QCOMPARE(captions.count(), 0);

        LocationAt(0)->Channels[1].RawValue = 200;
        LocationAt(0)->Channels[1].ScaledValue = 19.53f;
        UpdateData(MeterAt(0), true);
        QCOMPARE(cells.count(), 1);
        QCOMPARE(cell(QStringLiteral("ch2")), QStringLiteral("19.53 V"));
        QCOMPARE(captions.count(), 0);
    }

    void unitNamesStayPlainText()
    {
        LocationRecord &rec = (*LocationAt(0));
        rec.UnitName = QStringLiteral("<b>Tank</b> & Co");
        UpdateData(MeterAt(0), true);
        QCOMPARE(cell(QStringLiteral("name")), rec.UnitName);
        QCOMPARE(site->Caption(), QStringLiteral("<b>Tank</b> & Co [10.0.0.5:80]"));
    }

    void readingsAsWritten()
    {
        // Readings are single-precision values, written as they read: 1.005 shows as 1.01, with
        // the user's decimal separator; the scale ends have one decimal.
        LocationRecord &rec = (*LocationAt(0));
        rec.Channels[0].ScaledValue = 1.005f;
        rec.Channels[0].ValueFormat = QStringLiteral("0.00");
        rec.Channels[0].Units = QStringLiteral("V");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        UpdateData(MeterAt(0), true);
        const QString scaleMin = ReadingText(-0.05f, QStringLiteral("0.0"));
        const QString scaleMax = ReadingText(2.25f, QStringLiteral("0.0"));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(cell(QStringLiteral("ch1")), QStringLiteral("1,01 V"));
        QCOMPARE(scaleMin, QStringLiteral("-0,1"));
        QCOMPARE(scaleMax, QStringLiteral("2,3"));
    }
};

QARN_CORE_TEST_MAIN(tst_modRender)
#include "tst_modRender.moc"
