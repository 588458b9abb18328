// The unit pages read into a site record: line positions, counts with the firmware tolerance,
// the number rules with overflow per field, and the derived channel values.
#include "CoreTestSupport.h"
#include "PageParser.h"

using namespace PageParser;

namespace {
// A values page whose lines are all "0" except those given.
QStringList valuesLines(const QMap<int, QString> &set = {})
{
    // Index 0 holds the head, so each index equals the page line number 1-52; unset lines read
    // "0".
    QStringList l;
    l << QStringLiteral("vardata");
    for (int i = 1; i <= 52; ++i)
        l << set.value(i, QStringLiteral("0"));
    return l;
}

QStringList numberedLines(const QString &head, int last)
{
    // Line i carries the text of i, so a stored text shows which line it came from.
    QStringList l{head};
    for (int i = 1; i <= last; ++i)
        l << QString::number(i);
    return l;
}

QString shown(float v)
{
    // Comparing floats as two-decimal text makes rows such as 110.46 independent of float
    // rounding.
    return QString::number(double(v), 'f', 2);
}

// The record's text of a line of the labels or alarm page.
QString textAt(const LocationRecord &rec, const QString &page, int line)
{
    if (page == AlarmsPage)
        return line <= 9 ? rec.AlarmSeq[line - 1] : rec.AlarmLabel[line - 10];
    if (line == 1)
        return rec.UnitName;
    if (line <= 5)
        return rec.Channels[line - 2].Name;
    if (line <= 11)
        return rec.Relay[line - 6].Name;
    if (line <= 15)
        return rec.LowerAlarm[line - 12].Name;
    if (line <= 19)
        return rec.UpperAlarm[line - 16].Name;
    if (line <= 21)
        return rec.CustomLED[line - 20].Name;
    if (line <= 23)
        return rec.ExtInput[line - 22].Name;
    return rec.Channels[line - 24].Units;
}

// What the settings window calls the text of each line of the labels page (1-26) and the alarm
// page (1-18).
QStringList labelsTextNames()
{
    QStringList n{QStringLiteral("Unit name")};
    for (int i = 1; i <= 4; ++i)
        n << QStringLiteral("Channel %1 name").arg(i);
    for (int i = 1; i <= 6; ++i)
        n << QStringLiteral("Relay %1 name").arg(i);
    for (int i = 1; i <= 4; ++i)
        n << QStringLiteral("Channel %1 lower name").arg(i);
    for (int i = 1; i <= 4; ++i)
        n << QStringLiteral("Channel %1 upper name").arg(i);
    n << QStringLiteral("Custom LED 1 name") << QStringLiteral("Custom LED 2 name");
    n << QStringLiteral("External Input 1 name") << QStringLiteral("External Input 2 name");
    for (int i = 1; i <= 3; ++i)
        n << QStringLiteral("Channel %1 unit name").arg(i);
    return n;
}
QStringList alarmTextNames()
{
    QStringList n;
    for (int i = 1; i <= 9; ++i)
        n << QStringLiteral("Alarm #%1 sequence").arg(i);
    for (int i = 1; i <= 9; ++i)
        n << QStringLiteral("Alarm #%1 label").arg(i);
    return n;
}
} // namespace

class tst_PageParser : public QObject
{
    Q_OBJECT
private slots:
    void init() { QFile::remove(ErrorLogFile()); }

    void channelValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("celsius");
        QTest::addColumn<QString>("ch1");
        QTest::addColumn<QString>("ch3");
        QTest::addColumn<QString>("ch3Min");
        QTest::addColumn<QString>("ch3Max");
        QTest::addColumn<QString>("ch4");
        QTest::newRow("64 Fahrenheit") << "64"
                                       << "0"
                                       << "2.50"
                                       << "110.46"
                                       << "-4.00"
                                       << "212.00"
                                       << "1.94";
        QTest::newRow("64 Celsius") << "64"
                                    << "1"
                                    << "2.50"
                                    << "43.59"
                                    << "-20.00"
                                    << "100.00"
                                    << "1.94";
        // Raw 0 puts channel 4 at its scale start of -40.00.
        QTest::newRow("0 floors the dB channel") << "0"
                                                 << "1"
                                                 << "0.00"
                                                 << "-20.51"
                                                 << "-20.00"
                                                 << "100.00"
                                                 << "-40.00";
        QTest::newRow("255") << "255"
                             << "1"
                             << "9.96"
                             << "234.90"
                             << "-20.00"
                             << "100.00"
                             << "13.95";
    }
    void channelValues()
    {
        QFETCH(QString, raw);
        QFETCH(QString, celsius);
        LocationRecord rec;
        const QStringList l = valuesLines({{19, raw},
                                           {20, raw},
                                           {21, raw},
                                           {22, raw},
                                           {44, "2"},
                                           {45, "2"},
                                           {48, "0"},
                                           {49, "1.5"},
                                           {50, "10"},
                                           {51, "20"},
                                           {52, celsius}});
        // Channels 1 and 2 read 2.50 from raw 64 although their scale ends differ (0-10 and
        // 1.5-20), so their value does not follow those ends.
        QVERIFY(StoreValuesPage(pageText(l), rec));
        QFETCH(QString, ch1);
        QCOMPARE(shown(rec.Channels[0].ScaledValue), ch1);
        QCOMPARE(shown(rec.Channels[1].ScaledValue), ch1);
        QFETCH(QString, ch3);
        QCOMPARE(shown(rec.Channels[2].ScaledValue), ch3);
        QFETCH(QString, ch3Min);
        QCOMPARE(shown(rec.Channels[2].ScaleMin), ch3Min);
        QFETCH(QString, ch3Max);
        QCOMPARE(shown(rec.Channels[2].ScaleMax), ch3Max);
        QFETCH(QString, ch4);
        QCOMPARE(shown(rec.Channels[3].ScaledValue), ch4);
        // Channel 4's scale is -40 to 6 in every row.
        QCOMPARE(rec.Channels[3].ScaleMin, -40.0f);
        QCOMPARE(rec.Channels[3].ScaleMax, 6.0f);
        // Channels 1 and 2 keep the scales the unit sent.
        QCOMPARE(rec.Channels[0].ScaleMin, 0.0f);
        QCOMPARE(rec.Channels[1].ScaleMin, 1.5f);
        QCOMPARE(rec.Channels[0].ScaleMax, 10.0f);
        QCOMPARE(rec.Channels[1].ScaleMax, 20.0f);
        // An empty value format is set to "0.00" when the values are computed.
        QCOMPARE(rec.Channels[0].ValueFormat, QStringLiteral("0.00"));
    }

    void valuesLinePositions()
    {
        QMap<int, QString> set{{1, "1"},  {3, "1"},  {6, "1"},   {7, "1"},    {10, "1"},   {12, "1"},
                               {15, "1"}, {18, "1"}, {19, "10"}, {22, "40"},  {24, "1"},   {27, "1"},
                               {32, "1"}, {33, "1"}, {42, "1"},  {43, "257"}, {47, "3.5"}, {52, "1"}};
        LocationRecord rec;
        rec.Channels[1].ValueFormat = QStringLiteral("0.0");
        QVERIFY(StoreValuesPage(pageText(valuesLines(set)), rec));
        // Relay state and lock are stored as the number read, not as a flag.
        QCOMPARE(rec.Relay[0].IsOn, quint8(1));
        QCOMPARE(rec.Relay[1].IsOn, quint8(0));
        QCOMPARE(rec.Relay[2].IsOn, quint8(1));
        QCOMPARE(rec.Relay[5].IsOn, quint8(1));
        QVERIFY(rec.LowerAlarm[0].Active && !rec.LowerAlarm[1].Active && rec.LowerAlarm[3].Active);
        QVERIFY(!rec.UpperAlarm[0].Active && rec.UpperAlarm[1].Active && !rec.UpperAlarm[3].Active);
        QVERIFY(rec.CustomLED[0].IsOn && !rec.CustomLED[1].IsOn);
        QVERIFY(!rec.ExtInput[0].IsOn && rec.ExtInput[1].IsOn);
        QCOMPARE(rec.Channels[0].RawValue, quint8(10));
        QCOMPARE(rec.Channels[3].RawValue, quint8(40));
        QVERIFY(!rec.Channels[0].MonitorEnabled && rec.Channels[1].MonitorEnabled);
        QCOMPARE(rec.Relay[0].IsLocked, quint8(1));
        QCOMPARE(rec.Relay[4].IsLocked, quint8(0));
        QCOMPARE(rec.Relay[5].IsLocked, quint8(1));
        QVERIFY(rec.AlarmMonEnabled[0] && !rec.AlarmMonEnabled[1] && rec.AlarmMonEnabled[9]);
        QCOMPARE(rec.AlarmStateBits, 257);
        QCOMPARE(rec.Channels[3].Scalar, 3.5f);
        QVERIFY(rec.TempInCelsius);
        // A format already set is kept.
        QCOMPARE(rec.Channels[1].ValueFormat, QStringLiteral("0.0"));
    }

    void flagsReadTheNumber_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("on");
        // A flag is on only when its number is exactly 1. "1.0" and " 1" count as 1, while "2",
        // "-1" and an empty line are off.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("1.0") << "1.0" << true;
        QTest::newRow(" 1 with blank") << " 1" << true;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("-1") << "-1" << false;
    }
    void flagsReadTheNumber()
    {
        QFETCH(QString, line);
        LocationRecord rec;
        QVERIFY(StoreValuesPage(pageText(valuesLines({{15, line}})), rec));
        QFETCH(bool, on);
        QCOMPARE(rec.CustomLED[0].IsOn, on);
    }

    void lineCount_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("delta"); // lines more (+) or fewer (-) than the page's count
        QTest::addColumn<int>("fwMajor");
        QTest::addColumn<int>("fwMinor");
        QTest::addColumn<bool>("stored");
        for (const QString &page : {ValuesPage, LabelsPage, SettingsPage, AlarmsPage}) {
            const QByteArray p = page.toLatin1();
            // An exact count is always taken. One line too many is cut on firmware 1.4 and three
            // on 1.5, and one missing line is padded on 1.3. Any other mismatch refuses the page;
            // 0.0 stands for a record with no firmware read yet.
            QTest::newRow(p + " exact, firmware 0.0") << page << 0 << 0 << 0 << true;
            QTest::newRow(p + " exact, firmware 2.0") << page << 0 << 2 << 0 << true;
            QTest::newRow(p + " +1, firmware 1.4 cut") << page << 1 << 1 << 4 << true;
            QTest::newRow(p + " +3, firmware 1.5 cut") << page << 3 << 1 << 5 << true;
            QTest::newRow(p + " -1, firmware 1.3 padded") << page << -1 << 1 << 3 << true;
            QTest::newRow(p + " +1, firmware 2.0") << page << 1 << 2 << 0 << false;
            QTest::newRow(p + " -1, firmware 1.6") << page << -1 << 1 << 6 << false;
            QTest::newRow(p + " -1, firmware 1.2") << page << -1 << 1 << 2 << false;
            QTest::newRow(p + " +1, firmware 0.0") << page << 1 << 0 << 0 << false;
        }
    }
    void lineCount()
    {
        QFETCH(QString, page);
        QFETCH(int, delta);
        QFETCH(bool, stored);
        const int count = PageLineCount(page);
        // Lines 1 .. count-2 carry "7"; the split adds the last, empty element.
        QStringList l{page};
        // The loop adds count-2+delta lines. For delta -1, for example, the page ends up one
        // element short of PageLineCount.
        for (int i = 1; i < count - 1 + delta; ++i)
            l << QStringLiteral("7");
        LocationRecord rec;
        QFETCH(int, fwMajor);
        rec.FirmwareMajor = quint8(fwMajor);
        QFETCH(int, fwMinor);
        rec.FirmwareMinor = quint8(fwMinor);
        bool ok = false;
        QString probe;
        if (page == ValuesPage) {
            ok = StoreValuesPage(pageText(l), rec);
            probe = QString::number(rec.Channels[0].RawValue);
        } else if (page == LabelsPage) {
            ok = StoreLabelsPage(pageText(l), rec);
            probe = rec.UnitName;
        } else if (page == SettingsPage) {
            ok = StoreSettingsPage(pageText(l), rec);
            probe = QString::number(rec.LowerAlarm[0].Tolerance);
        } else {
            ok = StoreAlarmPage(pageText(l), rec);
            probe = rec.AlarmSeq[0];
        }
        QCOMPARE(ok, stored);
        // A refused page stores nothing, so the probe keeps its default: an empty text, or 0 for a
        // number.
        QCOMPARE(probe, stored
                            ? QStringLiteral("7")
                            : (page == LabelsPage || page == AlarmsPage ? QString() : QStringLiteral("0")));
    }

    void paddedLabelsPageKeepsFirstLines()
    {
        // 27 elements from firmware 1.3: padded with one empty line; the units of channel 3 (line 26)
        // become empty, channel 4 is always dB.
        QStringList l = numberedLines(QStringLiteral("lbldata"), 25);
        LocationRecord rec;
        rec.FirmwareMajor = 1;
        rec.FirmwareMinor = 3;
        QVERIFY(StoreLabelsPage(pageText(l), rec));
        QCOMPARE(rec.UnitName, QStringLiteral("1"));
        QCOMPARE(rec.Channels[1].Units, QStringLiteral("25"));
        QCOMPARE(rec.Channels[2].Units, QString());
        QCOMPARE(rec.Channels[3].Units, QStringLiteral("dB"));
    }

    void labelsAndAlarmPositions()
    {
        LocationRecord rec;
        QVERIFY(StoreLabelsPage(pageText(numberedLines(QStringLiteral("lbldata"), 26)), rec));
        QCOMPARE(rec.UnitName, QStringLiteral("1"));
        QCOMPARE(rec.Channels[0].Name, QStringLiteral("2"));
        QCOMPARE(rec.Channels[3].Name, QStringLiteral("5"));
        QCOMPARE(rec.Relay[0].Name, QStringLiteral("6"));
        QCOMPARE(rec.Relay[5].Name, QStringLiteral("11"));
        QCOMPARE(rec.LowerAlarm[0].Name, QStringLiteral("12"));
        QCOMPARE(rec.UpperAlarm[3].Name, QStringLiteral("19"));
        QCOMPARE(rec.CustomLED[1].Name, QStringLiteral("21"));
        QCOMPARE(rec.ExtInput[0].Name, QStringLiteral("22"));
        QCOMPARE(rec.Channels[0].Units, QStringLiteral("24"));
        QCOMPARE(rec.Channels[2].Units, QStringLiteral("26"));
        QCOMPARE(rec.Channels[3].Units, QStringLiteral("dB"));

        QVERIFY(StoreAlarmPage(pageText(numberedLines(QStringLiteral("alarmdata"), 18)), rec));
        QCOMPARE(rec.AlarmSeq[0], QStringLiteral("1"));
        QCOMPARE(rec.AlarmSeq[8], QStringLiteral("9"));
        QCOMPARE(rec.AlarmLabel[0], QStringLiteral("10"));
        QCOMPARE(rec.AlarmLabel[8], QStringLiteral("18"));
    }

    void settingsPositionsAndStaticFlag_data()
    {
        QTest::addColumn<QString>("line29");
        QTest::addColumn<bool>("staticIP");
        QTest::newRow("0 is static") << "0" << true;
        QTest::newRow("1 is dynamic") << "1" << false;
        QTest::newRow("no number reads 0") << "x" << true;
    }
    void settingsPositionsAndStaticFlag()
    {
        QStringList l = numberedLines(QStringLiteral("setdata"), 33);
        QFETCH(QString, line29);
        l[29] = line29;
        l[30] = QStringLiteral("192");
        l[31] = QStringLiteral("168");
        l[32] = QStringLiteral("1");
        l[33] = QStringLiteral("20");
        LocationRecord rec;
        QVERIFY(StoreSettingsPage(pageText(l), rec));
        QFETCH(bool, staticIP);
        QCOMPARE(rec.StaticIPEnabled, staticIP);
        QCOMPARE(rec.LowerAlarm[0].Tolerance, quint8(1));
        QCOMPARE(rec.UpperAlarm[3].Tolerance, quint8(8));
        QCOMPARE(rec.LowerOnDelay[0], quint8(9));
        QCOMPARE(rec.LowerOffDelay[3], quint8(16));
        QCOMPARE(rec.UpperOnDelay[0], quint8(17));
        QCOMPARE(rec.UpperOffDelay[3], quint8(24));
        QCOMPARE(rec.ExtOnDelay[1], quint8(26));
        QCOMPARE(rec.ExtOffDelay[0], quint8(27));
        QCOMPARE(rec.ExtOffDelay[1], quint8(28));
        const std::array<quint8, 4> ip{192, 168, 1, 20};
        QCOMPARE(rec.StaticIP, ip);
    }

    void overflowKeepsOnlyThatField_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("stored"); // -1: overflow, the old value 7 stays
        // Settings fields are bytes after half-to-even rounding: 255.5 rounds to 256 and
        // overflows, while -0.5 rounds to 0 and fits.
        QTest::newRow("300 overflows a byte") << "300" << -1;
        QTest::newRow("255.5 rounds to 256") << "255.5" << -1;
        QTest::newRow("254.5 rounds to even 254") << "254.5" << 254;
        QTest::newRow("-0.5 rounds to 0") << "-0.5" << 0;
        QTest::newRow("-1 overflows") << "-1" << -1;
    }
    void overflowKeepsOnlyThatField()
    {
        QFETCH(QString, value);
        QFETCH(int, stored);
        QStringList l = numberedLines(QStringLiteral("setdata"), 33);
        l[1] = value;
        LocationRecord rec;
        rec.LowerAlarm[0].Tolerance = 7;
        QVERIFY(StoreSettingsPage(pageText(l), rec));
        // Unlike the values page, the settings page is still taken. Only the overflowing field
        // keeps its old value 7.
        QCOMPARE(int(rec.LowerAlarm[0].Tolerance), stored < 0 ? 7 : stored);
        // Every other field of the page is stored.
        QCOMPARE(rec.LowerAlarm[1].Tolerance, quint8(2));
        QCOMPARE(rec.StaticIP[3], quint8(33));
        const QString log = errorLogText();
        if (stored < 0) {
            QVERIFY2(
                log.contains(QStringLiteral("Error 6 (Overflow) in procedure LocationThread_DownloadComplete "
                                            "of User Control INETThread on line ")),
                qPrintable(log));
        } else {
            QVERIFY(log.isEmpty());
        }
    }

    // A values page is taken whole or not at all: lines that overflow their fields refuse it, each
    // is logged, and nothing of the page is stored, the fields that fitted included.
    void valuesOverflowRefusesThePage()
    {
        LocationRecord rec;
        rec.AlarmStateBits = 5;
        rec.Relay[2].IsOn = 1;
        QVERIFY(!StoreValuesPage(pageText(valuesLines({{43, "4294967296"}, {3, "256"}, {19, "64"}})), rec));
        QCOMPARE(rec.AlarmStateBits, 5);
        QCOMPARE(rec.Relay[2].IsOn, quint8(1));
        QCOMPARE(rec.Channels[0].RawValue, quint8(0));
        QCOMPARE(rec.Channels[0].ValueFormat, QString()); // the values were not computed either
        QCOMPARE(errorLogText().count(QStringLiteral("Error 6 (Overflow)")), 2);
    }

    // The numbers a unit can send on its values page: bytes 0-255 and the alarm bits as a 32-bit
    // number (after rounding), every other number (scalars, scale ends, flags) a finite
    // single-precision number, as the unit holds them. One beyond refuses the page: nothing is
    // stored and the overflow is logged.
    void valuesNumberRange_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        auto row = [](const char *name, int line, const char *text, bool taken) {
            QTest::newRow(name) << line << QString::fromLatin1(text) << taken;
        };
        row("scalar typed as 9e9", 44, "9e9", true);
        row("scalar 10000000001", 44, "10000000001", true);
        row("scalar 1e12", 44, "1e12", true);
        row("scalar 1e+20 as a unit writes it", 44, "1e+20", true);
        row("scalar -99999999999999999999", 44, "-99999999999999999999", true);
        // Numbers that round to the largest single are taken. One step above it in the eighth
        // digit, infinities and NaN, in any spelling, are refused.
        row("scalar the largest single", 44, "3.4028234663852886e38", true);
        row("scalar the largest single in eight digits", 44, "3.4028235e+38", true);
        row("scalar the negative largest single", 44, "-3.4028235e38", true);
        row("scalar just beyond a single", 44, "3.4028236e38", false);
        row("scalar just beyond a single, negative", 44, "-3.4028236e38", false);
        row("scalar 1e39", 44, "1e39", false);
        row("scalar beyond double", 44, "1e999", false);
        row("scalar nan", 44, "nan", false);
        row("scalar -nan", 44, "-nan", false);
        row("scalar NaN", 44, "NaN", false);
        row("scalar inf", 44, "inf", false);
        row("scalar -Infinity after blanks", 44, "  -Infinity", false);
        row("temperature offset 1e20", 46, "1e20", true);
        row("temperature offset 1e39", 46, "1e39", false);
        row("dB scalar inf", 47, "inf", false);
        row("scale start -1e12", 48, "-1e12", true);
        row("scale start the negative largest single", 49, "-3.4028235e38", true);
        row("scale start -1e39", 49, "-1e39", false);
        row("scale end 4.5e10", 50, "4.5e10", true);
        row("scale end nan", 51, "nan", false);
        row("flag 1e20 reads off", 15, "1e20", true);
        row("flag 1e39", 15, "1e39", false);
        row("flag nan", 15, "nan", false);
        row("Celsius flag -inf", 52, "-inf", false);
        row("raw reading 255", 19, "255", true);
        row("raw reading 255.5 rounds to 256", 22, "255.5", false);
        row("raw reading -1", 20, "-1", false);
        row("relay state 256", 1, "256", false);
        row("relay lock 1e20", 27, "1e20", false);
        // The alarm bits accept the full signed 32-bit range, -2147483648 to 2147483647.
        row("alarm bits at the limit", 43, "2147483647", true);
        row("alarm bits at the negative limit", 43, "-2147483648", true);
        row("alarm bits one over", 43, "2147483648", false);
        row("every line -1e39", 0, "-1e39", false);
    }
    void valuesNumberRange()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        // These baseline lines give a page that is taken and computed. A line of 0 in the row puts
        // the text on all 52 lines.
        QMap<int, QString> set{{19, "64"}, {44, "2"}, {52, "1"}};
        for (int i = 1; i <= 52; ++i)
            if (i == line || line == 0)
                set[i] = text;
        // What an earlier page left: a refused page changes none of it.
        LocationRecord rec;
        // These values differ from what any row sends, so a refused page is seen to leave every
        // one of them untouched.
        rec.Channels[0].Scalar = 3;
        rec.Channels[0].RawValue = 7;
        rec.Channels[0].ScaledValue = 1.25f;
        rec.Channels[2].ScaleMin = -20;
        rec.TempInCelsius = true;
        rec.AlarmStateBits = 5;
        rec.CustomLED[0].IsOn = true;
        QStringList errors;
        // The errors list collects the messages, and every message must be an overflow.
        QCOMPARE(StoreValuesPage(pageText(valuesLines(set)), rec, &errors), taken);
        const int overflows = int(errors.filter(QStringLiteral("Error 6 (Overflow)")).size());
        QCOMPARE(overflows, int(errors.size()));
        if (taken) {
            QCOMPARE(overflows, 0);
            const double v = ReadNumber(text);
            if (line == 44)
                QCOMPARE(rec.Channels[0].Scalar, float(v));
            if (line == 48 || line == 50)
                QCOMPARE(line == 48 ? rec.Channels[0].ScaleMin : rec.Channels[0].ScaleMax, float(v));
            if (line == 15)
                QVERIFY(!rec.CustomLED[0].IsOn);
            if (line == 43)
                QCOMPARE(double(rec.AlarmStateBits), v);
            QCOMPARE(rec.Channels[0].ValueFormat, QStringLiteral("0.00"));
        } else {
            // Each overflowing line is reported separately, so filling all lines gives 52
            // messages.
            QCOMPARE(overflows, line == 0 ? 52 : 1);
            QCOMPARE(rec.Channels[0].Scalar, 3.0f);
            QCOMPARE(rec.Channels[0].RawValue, quint8(7));
            QCOMPARE(rec.Channels[0].ScaledValue, 1.25f);
            QCOMPARE(rec.Channels[2].ScaleMin, -20.0f); // no switch to the Fahrenheit scale
            QVERIFY(rec.TempInCelsius);
            QCOMPARE(rec.AlarmStateBits, 5);
            QVERIFY(rec.CustomLED[0].IsOn);
            QCOMPARE(rec.Channels[0].ValueFormat, QString());
        }
    }

    // Every text of the labels and alarm pages is cut to MaxUnitText characters, and each text
    // that was cut is named; texts of the limit's length and the page's other texts stay whole.
    void unitTextsAreCut_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("name"); // of the text, as the cut names it; empty: not cut
        const QList<std::pair<QString, QStringList>> pages{{LabelsPage, labelsTextNames()},
                                                           {AlarmsPage, alarmTextNames()}};
        for (const auto &[page, names] : pages) {
            for (int line = 1; line <= names.size(); ++line) {
                const QByteArray p = names[line - 1].toLatin1();
                // Each text is tried at exactly MaxUnitText characters, which is kept whole and
                // not named, and at one character more, which is cut and named.
                QTest::newRow(p + " at the limit") << page << line << int(MaxUnitText) << QString();
                QTest::newRow(p + " one over") << page << line << int(MaxUnitText) + 1 << names[line - 1];
            }
        }
        QTest::newRow("Channel 1 name of 60,000")
            << LabelsPage << 2 << 60000 << QStringLiteral("Channel 1 name");
        QTest::newRow("Alarm #1 label of 60,000")
            << AlarmsPage << 10 << 60000 << QStringLiteral("Alarm #1 label");
    }
    void unitTextsAreCut()
    {
        QFETCH(QString, page);
        QFETCH(int, line);
        QFETCH(int, length);
        QFETCH(QString, name);
        // The page has exactly its counted number of lines, so the firmware tolerance never takes
        // part.
        QStringList l = numberedLines(page, PageLineCount(page) - 2);
        QString text;
        // Cycling letters make the position of the cut visible in the stored text.
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + i % 26);
        l[line] = text;
        LocationRecord rec;
        // The preset entry shows that each cut text is appended to the list, not written over it.
        QStringList cut{QStringLiteral("earlier")};
        const bool ok = page == LabelsPage ? StoreLabelsPage(pageText(l), rec, nullptr, &cut)
                                           : StoreAlarmPage(pageText(l), rec, nullptr, &cut);
        QVERIFY(ok);
        QCOMPARE(textAt(rec, page, line), text.left(MaxUnitText));
        const QStringList expected = name.isEmpty() ? QStringList{"earlier"} : QStringList{"earlier", name};
        QCOMPARE(cut, expected);
        // TextName must give the same names as the helpers above, line for line.
        QCOMPARE(TextName(page, line), (page == LabelsPage ? labelsTextNames() : alarmTextNames())[line - 1]);
        // The page's other texts are whole.
        const int other = line == 1 ? 2 : 1;
        QCOMPARE(textAt(rec, page, other), QString::number(other));
    }

    // A character that takes two code units is kept whole or not at all.
    void textCutKeepsCharactersWhole()
    {
        QStringList l = numberedLines(QStringLiteral("lbldata"), 26);
        // Cutting at MaxUnitText code units would split the two-unit emoji. The whole character is
        // dropped instead, leaving MaxUnitText-1 characters, and the cut is still named.
        l[1] = QString(MaxUnitText - 1, QLatin1Char('x')) + QString::fromUtf8("\U0001F600") +
               QStringLiteral("yz");
        LocationRecord rec;
        QStringList cut;
        QVERIFY(StoreLabelsPage(pageText(l), rec, nullptr, &cut));
        QCOMPARE(rec.UnitName, QString(MaxUnitText - 1, QLatin1Char('x')));
        QCOMPARE(cut, QStringList{"Unit name"});
    }

    void loginPage_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("expectedLevel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fwMajor");
        QTest::addColumn<int>("fwMinor");
        QTest::addColumn<bool>("errorLogged");
        QTest::newRow("admin") << "logindata\r\n3\r\n1\r\n4\r\n" << 3 << "Admin" << 1 << 4 << false;
        QTest::newRow("reader") << "x\r\n1\r\n2\r\n0\r\n" << 1 << "Reader" << 2 << 0 << false;
        QTest::newRow("controller") << "x\r\n2\r\n2\r\n0" << 2 << "Controller" << 2 << 0 << false;
        QTest::newRow("refused") << "x\r\n0\r\n2\r\n0\r\n" << 0 << "" << 2 << 0 << false;
        QTest::newRow("no number") << "x\r\nabc\r\n2\r\n0\r\n" << 0 << "" << 2 << 0 << false;
        QTest::newRow("unknown level") << "x\r\n4\r\n2\r\n0\r\n" << 4 << "" << 2 << 0 << false;
        // 40000 does not fit 16 bits, so the old level 9 stays and the overflow is logged; the
        // firmware lines are still stored.
        QTest::newRow("level overflow keeps old") << "x\r\n40000\r\n2\r\n0\r\n" << 9 << "" << 2 << 0 << true;
        // Missing lines leave their fields as they were (old: level 9, firmware 9.9).
        QTest::newRow("two lines") << "x\r\n2" << 2 << "Controller" << 9 << 9 << true;
        // Lines are split only at CR LF, so LF alone leaves one long first line. Nothing is stored
        // and an error is logged.
        QTest::newRow("LF only is one line") << "x\n3\n1\n4\n" << 9 << "" << 9 << 9 << true;
    }
    void loginPage()
    {
        QFETCH(QString, body);
        LocationRecord rec;
        rec.FirmwareMajor = 9;
        rec.FirmwareMinor = 9;
        qint16 level = 9;
        // The login page is taken in every row, even where fields were left as they were and an
        // error was logged.
        QVERIFY(StoreLoginPage(body, level, rec));
        QFETCH(int, expectedLevel);
        QCOMPARE(int(level), expectedLevel);
        QFETCH(QString, text);
        QCOMPARE(AccessLevelText(level), text);
        QFETCH(int, fwMajor);
        QCOMPARE(int(rec.FirmwareMajor), fwMajor);
        QFETCH(int, fwMinor);
        QCOMPARE(int(rec.FirmwareMinor), fwMinor);
        QFETCH(bool, errorLogged);
        QCOMPARE(!errorLogText().isEmpty(), errorLogged);
    }

    // A unit may answer with a page of any size. One far beyond its kind (a valid head followed by
    // thousands of lines) is refused before it is split, even where the firmware tolerance would
    // cut it to its count, and nothing of it is stored.
    void pageFarBeyondItsKindIsRefused_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("lines");    // elements after the split; the last one is empty
        QTest::addColumn<int>("longLine"); // characters added to line 1
        QTest::addColumn<bool>("stored");
        for (const QString &page : {LoginPage, ValuesPage, LabelsPage, SettingsPage, AlarmsPage}) {
            const QByteArray p = page.toLatin1();
            const int limit = PageLineLimit(page);
            // PageLineLimit bounds each kind of page. At the limit, firmware 1.4 cuts a counted
            // page down to its count and takes it; one line more refuses it.
            QTest::newRow(p + " at the line limit") << page << limit << 0 << true;
            QTest::newRow(p + " one line over") << page << limit + 1 << 0 << false;
            QTest::newRow(p + " of 1 MB in lines") << page << 512 * 1024 << 0 << false;
            QTest::newRow(p + " with a line of 64 KB") << page << 8 << int(MaxPageSize) << false;
        }
    }
    void pageFarBeyondItsKindIsRefused()
    {
        QFETCH(QString, page);
        QFETCH(int, lines);
        QFETCH(int, longLine);
        QFETCH(bool, stored);
        // Line 1 carries "3" (the login page's level), every other line "7"; firmware 1.4 cuts a
        // counted page that is too long.
        QString raw = page + QStringLiteral("\r\n3") + QString(longLine, QLatin1Char(' '));
        raw.reserve(lines * 3 + longLine);
        // Starting at 2 and stopping before lines-1, together with the final CR LF, gives exactly
        // the element count checked below.
        for (int i = 2; i < lines - 1; ++i)
            raw += QStringLiteral("\r\n7");
        raw += QStringLiteral("\r\n");
        QCOMPARE(raw.count(QStringLiteral("\r\n")) + 1, lines);

        LocationRecord rec;
        rec.FirmwareMajor = 1;
        rec.FirmwareMinor = 4;
        qint16 level = 0;
        QStringList errors;
        bool taken = false;
        QString probe;
        if (page == LoginPage) {
            taken = StoreLoginPage(raw, level, rec, &errors);
            probe = QString::number(level);
        } else if (page == ValuesPage) {
            taken = StoreValuesPage(raw, rec, &errors);
            probe = QString::number(rec.Relay[0].IsOn) + QString::number(rec.Relay[1].IsOn);
        } else if (page == LabelsPage) {
            taken = StoreLabelsPage(raw, rec, &errors);
            probe = rec.Channels[0].Name;
        } else if (page == SettingsPage) {
            taken = StoreSettingsPage(raw, rec, &errors);
            probe = QString::number(rec.UpperAlarm[0].Tolerance);
        } else {
            taken = StoreAlarmPage(raw, rec, &errors);
            probe = rec.AlarmSeq[1];
        }
        QCOMPARE(taken, stored);
        if (stored) {
            // Relays 1 and 2 store the numbers 3 and 7 as read, which gives "37".
            QCOMPARE(probe, page == LoginPage    ? QStringLiteral("3")
                            : page == ValuesPage ? QStringLiteral("37")
                                                 : QStringLiteral("7"));
        } else {
            QCOMPARE(probe, page == LoginPage      ? QStringLiteral("0")
                            : page == ValuesPage   ? QStringLiteral("00")
                            : page == SettingsPage ? QStringLiteral("0")
                                                   : QString());
            // A refused login page does not store its firmware lines, so the minor version stays
            // 4.
            QCOMPARE(int(rec.FirmwareMinor), 4);
            // Refusing a page this large logs no overflow message.
            QVERIFY(errors.isEmpty());
        }
    }
};

QARN_CORE_TEST_MAIN(tst_PageParser)
#include "tst_pageparser.moc"
