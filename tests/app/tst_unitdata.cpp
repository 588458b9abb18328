// Data that no real unit sends, through the whole program against the simulated unit and the
// request server. A text far longer than any name a unit keeps is cut where the pages are read:
// the record, the main list, the monitor window and the software log all hold the cut text, and
// the event list says so once per page kind while the site stays connected. Any finite
// single-precision scalar or scale end is a reading, shown by the channel's number format; a values
// page with a number no single holds is unusable data: the site's status says so and none of its
// readings is shown. The temperature's degree sign follows the scale its reading is shown in.
#include "AlarmStates.h"
#include "AppTestSupport.h"
#include "Channel.h"
#include "LogFormats.h"
#include "PageParser.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "modDynVars.h"
#include "modSoftwareLog.h"

#include <QScopeGuard>

#include <limits>
#include <memory>
#include <optional>

namespace {
QString key(const UnitSim &sim)
{
    return QStringLiteral("127.0.0.1:%1").arg(sim.port());
}

int served(const UnitSim &sim, const QString &page)
{
    int n = 0;
    for (const UnitSim::Request &r : sim.requests())
        n += r.page == page;
    return n;
}

// The site of a unit, created as the operator's Add does, with the unit's admin password.
SiteState *createSite(UnitSim &sim)
{
    sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
    if (!sim.start())
        return nullptr;
    return CreateLocation(QStringLiteral("127.0.0.1"), QString::number(sim.port()), QStringLiteral("adm"));
}

// Waits until the program has read the page for the `times`th time and the values page after it.
// A site's requests go one at a time, each after the answer before it was read: a request that
// follows that values page means both were read.
bool pageRead(const UnitSim &sim, const QString &page, int times)
{
    for (int waited = 0; waited < 30000; waited += 50) {
        int n = 0;
        bool values = false;
        for (const UnitSim::Request &r : sim.requests()) {
            if (values)
                return true;
            n += r.page == page;
            values = n >= times && r.page == PageParser::ValuesPage;
        }
        QTest::qWait(50);
    }
    return false;
}

QString lastLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = f.readAll().split('\n');
    return lines.size() > 1 ? QString::fromLatin1(lines[lines.size() - 2]).trimmed() : QString();
}
} // namespace

class tst_UnitData : public QObject
{
    Q_OBJECT
    MessageBoxRecorder boxes;
    QTemporaryDir out;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("The request server QarnThreadCOM is not built in this tree.");
        QLocale::setDefault(QLocale::c());
        boxes.install();
        QVERIFY(StartProgram(300));
    }
    void cleanupTestCase() { EndProgram(); }
    // Each row's site alone in the table, so that every poll is its own.
    void init()
    {
        ProgramSiteTable().resetSites();
        PollIndex = 0;
    }

    void overlongTextIsCut_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name"); // as the event list names it
        QTest::newRow("channel name") << "channel 1 name" << PageParser::LabelsPage << "Channel 1 name";
        QTest::newRow("unit name") << "unit name" << PageParser::LabelsPage << "Unit name";
        QTest::newRow("unit of measure")
            << "channel 1 units" << PageParser::LabelsPage << "Channel 1 unit name";
        QTest::newRow("alarm label") << "alarm 1 label" << PageParser::AlarmsPage << "Alarm #1 label";
    }
    void overlongTextIsCut()
    {
        QFETCH(QString, field);
        QFETCH(QString, page);
        QFETCH(QString, name);
        // 60,000 characters, which a unit's page can carry whole below the 64 KB of an answer.
        QString text = QStringLiteral("Inlet ");
        while (text.size() < 60000)
            text += QStringLiteral("0123456789");
        text.truncate(60000);
        const QString kept = text.left(64);

        UnitSim sim;
        UnitState &s = sim.state();
        if (field == QLatin1String("channel 1 name"))
            s.channels[0].name = text;
        else if (field == QLatin1String("unit name"))
            s.unitName = text;
        else if (field == QLatin1String("channel 1 units"))
            s.channels[0].units = text;
        else
            s.alarms[0].label = text;
        QPointer<SiteState> site = createSite(sim);
        QVERIFY(site);
        const auto disconnect = qScopeGuard([&] {
            if (site)
                DisconnectLocation(LineOfSite(site));
        });
        QVERIFY(pageRead(sim, page, 1));
        QTRY_VERIFY_WITH_TIMEOUT(site->Line.valuesShown, QarnTest::scaled(10000));

        // The record holds the cut text.
        const LocationRecord &rec = *site->Record();
        const QString held = field == QLatin1String("channel 1 name")    ? rec.Channels[0].Name
                             : field == QLatin1String("unit name")       ? rec.UnitName
                             : field == QLatin1String("channel 1 units") ? rec.Channels[0].Units
                                                                         : rec.AlarmLabel[0];
        QCOMPARE(held, kept);

        // What the operator sees of it: the list, the monitor window and the software log.
        const QString lineText = LineText(LineOfSite(site));
        frmMeter *meter = ShowMeterWindow(site);
        QVERIFY(meter);
        LocationRecord &log = *site->Record();
        log.Logging.LogFile = out.filePath(QStringLiteral("%1.txt").arg(sim.port()));
        SetDefaultLogFormat(site, 0);
        log.Logging.LogFormat[1] = QStringLiteral("%mtrname1|%mtrval1");
        // The entry is taken now and written by its log folder's worker.
        const LogEntryPtr taken = TakeLogEntry(site);
        QVERIFY(taken);
        const auto written = std::make_shared<std::optional<bool>>();
        WriteLogEntry(site, taken, this, [written](const LogWriteDone &d) { *written = d.written; });
        QVERIFY(QTest::qWaitFor([written] { return written->has_value(); }, QarnTest::scaled(20000)));
        QVERIFY(**written);
        const QString entry = lastLine(log.Logging.LogFile);
        if (field == QLatin1String("channel 1 name")) {
            QCOMPARE(meter->CH(0)->meterCaption(), kept);
            QVERIFY2(entry.startsWith(kept + QLatin1Char('|')), qPrintable(entry.left(200)));
        } else if (field == QLatin1String("unit name")) {
            QCOMPARE(shownCell(lineText, QStringLiteral("name")), kept);
            QCOMPARE(site->Caption(), kept + QStringLiteral(" [") + key(sim) + QLatin1Char(']'));
        } else if (field == QLatin1String("channel 1 units")) {
            QVERIFY2(shownCell(lineText, QStringLiteral("ch1")).endsWith(QLatin1Char(' ') + kept),
                     qPrintable(shownCell(lineText, QStringLiteral("ch1"))));
            QCOMPARE(meter->CH(0)->meterUnitLabel(), kept);
            QVERIFY2(entry.endsWith(QLatin1Char(' ') + kept), qPrintable(entry.left(200)));
        } else {
            QCOMPARE(meter->AlarmStates()->alarmCaption(0), kept);
        }
        QVERIFY(entry.size() < 200);

        // One line in the event list says so, and a later download of the page adds none.
        const QString told = key(sim) +
                             QStringLiteral(" | Text from the unit longer than 64 characters cut: ") + name +
                             QLatin1Char('.');
        QCOMPARE(eventListLines().count(told), 1);
        site->setLblUpdateCounter(30);
        QVERIFY(pageRead(sim, page, 2));
        QCOMPARE(eventListLines().count(told), 1);
        QCOMPARE(held, kept);

        // Connected again, the site tells it again, once.
        DisconnectLocation(LineOfSite(site));
        ConnectLocation(LineOfSite(site));
        QVERIFY(pageRead(sim, page, 3));
        QCOMPARE(eventListLines().count(told), 2);
        for (const QString &line : eventListLines())
            QVERIFY2(line.size() < 200, qPrintable(line.left(200)));
    }

    // A unit holds its scalars and scale ends as single-precision numbers: any finite one is a
    // reading, shown in the list, the gauge and the log by the channel's number format. A number
    // no single holds (beyond its range, which the unit's single holds as infinity, or not a
    // number) is unusable data.
    void valuesPageNumbers_data()
    {
        constexpr float Beyond = std::numeric_limits<float>::infinity();
        constexpr float NotANumber = std::numeric_limits<float>::quiet_NaN();
        QTest::addColumn<int>("channel");
        QTest::addColumn<float>("scalar");
        QTest::addColumn<float>("scaleEnd");
        QTest::addColumn<bool>("forceConnect");
        QTest::addColumn<QString>("status"); // empty: the page is a reading
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("scaleEndShown");
        const QString disconnected = QStringLiteral("Invalid data received, disconnected.");
        // 123 of 256 of 5 V times the scalar, as a single-precision value.
        QTest::newRow("scalar 9e9") << 0 << 9e9f << 10.f << false << QString() << "21621090000.00"
                                    << "10.0";
        QTest::newRow("scalar 1e12, scale end 4.5e12")
            << 0 << 1e12f << 4.5e12f << false << QString() << "2402344000000.00"
            << "4500000000000.0";
        QTest::newRow("scalar -1e20, scale end 3.4e38")
            << 1 << -1e20f << 3.4e38f << false << QString() << "-240234400000000000000.00"
            << "340000000000000000000000000000000000000.0";
        QTest::newRow("scalar beyond a single") << 0 << Beyond << 10.f << false << disconnected << ""
                                                << "";
        QTest::newRow("scalar beyond a single, negative")
            << 1 << -Beyond << 10.f << false << disconnected << ""
            << "";
        QTest::newRow("temperature offset nan") << 2 << NotANumber << 10.f << false << disconnected << ""
                                                << "";
        QTest::newRow("scale end nan") << 0 << 1.f << NotANumber << false << disconnected << ""
                                       << "";
        QTest::newRow("scalar nan, staying online")
            << 0 << NotANumber << 10.f << true << "Invalid data received, staying online."
            << ""
            << "";
    }
    void valuesPageNumbers()
    {
        QFETCH(int, channel);
        QFETCH(float, scalar);
        QFETCH(float, scaleEnd);
        QFETCH(bool, forceConnect);
        QFETCH(QString, status);
        QFETCH(QString, reading);
        QFETCH(QString, scaleEndShown);
        Options().setForceConnect(forceConnect);
        const auto restore = qScopeGuard([] { Options().setForceConnect(false); });
        UnitSim sim;
        UnitState::Channel &unitChannel = sim.state().channels[channel];
        unitChannel.raw = 123;
        unitChannel.scalar = scalar;
        unitChannel.scaleMax = scaleEnd;
        QPointer<SiteState> site = createSite(sim);
        QVERIFY(site);
        const auto disconnect = qScopeGuard([&] {
            if (site && LineChecked(LineOfSite(site)))
                DisconnectLocation(LineOfSite(site));
        });
        QTRY_VERIFY_WITH_TIMEOUT(served(sim, PageParser::ValuesPage) >= 1, QarnTest::scaled(15000));
        const QString lineText = LineText(LineOfSite(site));
        const QString cell = QStringLiteral("ch%1").arg(channel + 1);
        if (status.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(site->Line.valuesShown, QarnTest::scaled(10000));
            QCOMPARE(LineStatus(LineOfSite(site)), QStringLiteral("Logged in as Admin"));
            QCOMPARE(site->Record()->Channels[channel].Scalar, scalar);
            QCOMPARE(site->Record()->Channels[channel].ScaleMax, scaleEnd);
            const QString shown = reading + QLatin1Char(' ') + unitChannel.units;
            QTRY_COMPARE_WITH_TIMEOUT(shownCell(LineText(LineOfSite(site)), cell), shown,
                                      QarnTest::scaled(10000));
            frmMeter *meter = ShowMeterWindow(site);
            QVERIFY(meter);
            QTRY_COMPARE_WITH_TIMEOUT(meter->CH(channel)->meterValueLabel(), reading,
                                      QarnTest::scaled(10000));
            QCOMPARE(meter->CH(channel)->meterMAXLabel(), scaleEndShown);
            QCOMPARE(ProcDynDataReplacements(site, QStringLiteral("%mtrval") + QString::number(channel + 1)),
                     shown);
            // Still connected at the next values page.
            const int before = served(sim, PageParser::ValuesPage);
            QTRY_VERIFY_WITH_TIMEOUT(served(sim, PageParser::ValuesPage) > before + 1,
                                     QarnTest::scaled(10000));
            QVERIFY(LineChecked(LineOfSite(site)));
            QCOMPARE(LineStatus(LineOfSite(site)), QStringLiteral("Logged in as Admin"));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(LineStatus(LineOfSite(site)), status, QarnTest::scaled(10000));
        // No reading of the page is shown or kept, and the site stays connected only as asked.
        QCOMPARE(LineChecked(LineOfSite(site)), forceConnect);
        QVERIFY(!site->Line.valuesShown);
        for (const char *c : {"ch1", "ch2", "ch3", "ch4"})
            QCOMPARE(shownCell(lineText, QString::fromLatin1(c)), QString());
        QCOMPARE(site->Record()->Channels[channel].Scalar, 0.0f);
        QCOMPARE(site->Record()->Channels[channel].RawValue, quint8(0));
        QVERIFY(errorLogText().contains(QStringLiteral("Error 6 (Overflow) in procedure "
                                                       "LocationThread_DownloadComplete")));
        if (!forceConnect)
            return;
        // Staying online, the site shows the readings once the unit sends usable ones again.
        const int before = served(sim, PageParser::ValuesPage);
        QTRY_VERIFY_WITH_TIMEOUT(served(sim, PageParser::ValuesPage) > before + 1, QarnTest::scaled(10000));
        QCOMPARE(LineStatus(LineOfSite(site)), status);
        QVERIFY(!site->Line.valuesShown);
        unitChannel.scalar = 2;
        QTRY_VERIFY_WITH_TIMEOUT(site->Line.valuesShown, QarnTest::scaled(10000));
        QCOMPARE(LineStatus(LineOfSite(site)), QStringLiteral("Logged in as Admin"));
        QCOMPARE(site->Record()->Channels[channel].Scalar, 2.0f);
    }

    // The program converts the temperature to Fahrenheit whenever the unit reports it does not
    // use Celsius; a unit text that is a degree sign then names that scale, wherever it is shown.
    void temperatureSignFollowsTheScale_data()
    {
        QTest::addColumn<bool>("celsius");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Celsius under °C") << true << QStringLiteral(u"\u00B0C") << QStringLiteral(u"\u00B0C");
        QTest::newRow("Fahrenheit under °C")
            << false << QStringLiteral(u"\u00B0C") << QStringLiteral(u"\u00B0F");
        QTest::newRow("Celsius under ° f")
            << true << QStringLiteral(u"\u00B0 f") << QStringLiteral(u"\u00B0C");
        QTest::newRow("Fahrenheit under another text")
            << false << QStringLiteral("deg") << QStringLiteral("deg");
    }
    void temperatureSignFollowsTheScale()
    {
        QFETCH(bool, celsius);
        QFETCH(QString, units);
        QFETCH(QString, shown);
        UnitSim sim;
        sim.state().tempInCelsius = celsius;
        sim.state().channels[2].units = units;
        QPointer<SiteState> site = createSite(sim);
        QVERIFY(site);
        const auto disconnect = qScopeGuard([&] {
            if (site)
                DisconnectLocation(LineOfSite(site));
        });
        QVERIFY(pageRead(sim, PageParser::LabelsPage, 1));
        QTRY_VERIFY_WITH_TIMEOUT(site->Line.valuesShown, QarnTest::scaled(10000));
        QCOMPARE(site->Record()->Channels[2].Units, units); // the unit's own text is kept
        const QString scaleEnd = celsius ? QStringLiteral("100.0") : QStringLiteral("212.0");

        const QString cell = shownCell(LineText(LineOfSite(site)), QStringLiteral("ch3"));
        QVERIFY2(cell.endsWith(QLatin1Char(' ') + shown), qPrintable(cell));
        frmMeter *meter = ShowMeterWindow(site);
        QVERIFY(meter);
        QCOMPARE(meter->CH(2)->meterUnitLabel(), shown);
        QCOMPARE(meter->CH(2)->meterMAXLabel(), scaleEnd);
        QCOMPARE(ProcDynDataReplacements(site, QStringLiteral("%mtrval3")), cell);
    }
};

QARN_TEST_MAIN(tst_UnitData)
#include "tst_unitdata.moc"
