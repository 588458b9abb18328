// The simulated unit's pages and commands without networking: every line of every page in its
// place, every command reaching the field that a page then shows, levels and refusals.
#include "UnitPages.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace UnitPages;

// Checks the unit's pages and commands with no network in between: pageLines renders a page of a
// UnitState as a list of lines, encodeLines turns that list into the body bytes, and applyCommand
// applies a parsed query to a state at a given log-in level.
class tst_UnitPages : public QObject
{
    Q_OBJECT

private:
    // The XDG variables point into this directory from initTestCase on, so any file placed at the
    // standard data, config or runtime locations lands here, and QTemporaryDir removes it when the
    // test object goes.
    QTemporaryDir m_home;

    // A state whose fields can be told apart on the pages: most numbers equal their line number.
    static UnitState marked();
    // Renders the page at level 0 and picks line n. An index past the end gives "<missing>" rather
    // than an empty string, so a row that expects an empty value, such as the empty relay name,
    // cannot pass only because the page is too short.
    static QString line(const UnitState &s, const QString &page, int n)
    {
        return pageLines(s, page, 0).value(n, QStringLiteral("<missing>"));
    }

private slots:
    void initTestCase();
    void elementCounts_data();
    void elementCounts();
    void valuesPage();
    void labelsPage();
    void settingsPage();
    void alarmPage();
    void loginPage();
    void windows1252();
    void parseQuery_data();
    void parseQuery();
    void levels();
    void commands_data();
    void commands();
    void refused_data();
    void refused();
    void momentaryAndLocks();
};

void tst_UnitPages::initTestCase()
{
    // filePath is meaningless on an invalid directory, so the test case stops here if creation
    // failed.
    QVERIFY(m_home.isValid());
    // Set before any test function runs, so every later call sees these locations; the
    // subdirectories need not exist yet.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")).toUtf8());
}

// Starts from the defaults and overwrites every field a page shows with a value naming its own
// line. Fields that no page shows get values such as -99, 99 and "never", which must not turn up
// in any expected list.
UnitState tst_UnitPages::marked()
{
    UnitState s = UnitState::defaults();
    // values page: raw readings on lines 19-22, bits on 43, scalars 44-47, scales 48-51
    for (int i = 0; i < 4; ++i) {
        s.channels[i].raw = 19 + i;
        s.channels[i].scalar = float(44 + i);
    }
    s.alarmStateBits = 43;
    s.channels[0].scaleMin = 48;
    s.channels[1].scaleMin = 49;
    s.channels[0].scaleMax = 50;
    s.channels[1].scaleMax = 51;
    // If either of these off-page values were rendered, the full comparison in valuesPage would
    // fail.
    s.channels[2].scaleMin = -99; // never on a page
    s.channels[3].scaleMax = 99;
    // labels page: each text names its line
    s.unitName = QStringLiteral("L1");
    for (int i = 0; i < 4; ++i) {
        // Channel names become L2 to L5, lower alarm names L12 to L15 and upper alarm names L16 to
        // L19.
        s.channels[i].name = QStringLiteral("L%1").arg(2 + i);
        s.lowerAlarms[i].name = QStringLiteral("L%1").arg(12 + i);
        s.upperAlarms[i].name = QStringLiteral("L%1").arg(16 + i);
    }
    // Relay names take L6 to L11, filling the gap between the channel names and the lower alarm
    // names.
    for (int i = 0; i < 6; ++i)
        s.relays[i].name = QStringLiteral("L%1").arg(6 + i);
    for (int i = 0; i < 2; ++i) {
        // Custom LEDs get L20 and L21, external inputs L22 and L23.
        s.customLeds[i].name = QStringLiteral("L%1").arg(20 + i);
        s.extInputs[i].name = QStringLiteral("L%1").arg(22 + i);
    }
    for (int i = 0; i < 3; ++i)
        s.channels[i].units = QStringLiteral("L%1").arg(24 + i);
    s.channels[3].units = QStringLiteral("never");
    // settings page: each byte equals its line
    for (int i = 0; i < 4; ++i) {
        // Settings bytes in page order: lower tolerances 1-4, upper tolerances 5-8, lower ON
        // delays 9-12, lower OFF delays 13-16, upper ON delays 17-20 and upper OFF delays 21-24.
        s.lowerAlarms[i].tolerance = 1 + i;
        s.upperAlarms[i].tolerance = 5 + i;
        s.lowerAlarms[i].onDelay = 9 + i;
        s.lowerAlarms[i].offDelay = 13 + i;
        s.upperAlarms[i].onDelay = 17 + i;
        s.upperAlarms[i].offDelay = 21 + i;
    }
    for (int i = 0; i < 2; ++i) {
        s.extInputs[i].onDelay = 25 + i;
        s.extInputs[i].offDelay = 27 + i;
    }
    s.staticIpEnabled = true;
    s.staticIp = {30, 31, 32, 33};
    // alarm page
    for (int i = 0; i < 9; ++i) {
        // Ten copies of a letter that differs per alarm, then '@', giving 11 characters. That is
        // the length a sequence command must have, since 10 is refused.
        s.alarms[i].sequence = QString(10, QChar(65 + i)) + QLatin1Char('@');
        s.alarms[i].label = QStringLiteral("L%1").arg(10 + i);
    }
    return s;
}

void tst_UnitPages::elementCounts_data()
{
    // An element count is the line count plus one, because splitting after the final CR LF leaves
    // an empty piece. The login page has 4 lines and so 5 elements; the values page has 53 lines
    // and so 54.
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("elements");
    QTest::newRow("login") << "logindata.htm" << 5;
    QTest::newRow("values") << "vardata.htm" << 54;
    QTest::newRow("labels") << "lbldata.htm" << 28;
    QTest::newRow("settings") << "setdata.htm" << 35;
    QTest::newRow("alarms") << "alarmdata.htm" << 20;
}

// A reader splits the body at CR LF; the counted pages must give exactly their element count,
// the last element empty, and no bare LF or CR anywhere.
void tst_UnitPages::elementCounts()
{
    QFETCH(QString, page);
    QFETCH(int, elements);
    // Both states are checked, so the count does not depend on content. An empty text in the
    // defaults must still give its own CR LF.
    for (const UnitState &s : {UnitState::defaults(), marked()}) {
        // Level 2 is passed so that the login page's level line holds something other than the
        // level-0 value.
        const QByteArray body = encodeLines(pageLines(s, page, 2));
        // Splitting only at LF leaves each CR at the end of its piece. A bare LF would add a piece
        // and change the count; a bare CR inside a line would fail the one-CR check below.
        const QList<QByteArray> parts = body.split('\n');
        QCOMPARE(parts.size(), elements);
        QVERIFY(parts.last().isEmpty());
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            QVERIFY2(parts[i].endsWith('\r') && parts[i].count('\r') == 1, parts[i].constData());
    }
    // An unknown page name renders nothing at all.
    QVERIFY(pageLines(UnitState::defaults(), QStringLiteral("other.htm"), 0).isEmpty());
    // Page names match only in their exact lower-case form.
    QVERIFY(!isPage(QStringLiteral("VARDATA.HTM")));
}

void tst_UnitPages::valuesPage()
{
    UnitState s = marked();
    // Relays, locks and alarm flags get patterns that differ by index and between fields, so a
    // swapped order or an off-by-one shows up as a wrong digit.
    const bool relays[6] = {true, false, true, false, false, true};
    const bool locks[6] = {false, true, false, false, true, true};
    for (int i = 0; i < 6; ++i) {
        s.relays[i].on = relays[i];
        s.relays[i].locked = locks[i];
    }
    const bool lowerActive[4] = {true, false, false, true}, upperActive[4] = {false, true, true, false};
    const bool lowerMon[4] = {false, true, true, true}, upperMon[4] = {true, false, true, true};
    const bool chMon[4] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
        s.lowerAlarms[i].active = lowerActive[i];
        s.upperAlarms[i].active = upperActive[i];
        s.lowerAlarms[i].monitorEnabled = lowerMon[i];
        s.upperAlarms[i].monitorEnabled = upperMon[i];
        s.channels[i].monitorEnabled = chMon[i];
    }
    // LED 1 on and LED 2 off; the empty names matter only to the labels page, which this test does
    // not read.
    s.customLeds = {{{QString(), true}, {QString(), false}}};
    s.extInputs[0].on = false;
    s.extInputs[1].on = true;
    s.extInputs[0].monitorEnabled = true;
    s.extInputs[1].monitorEnabled = false;
    s.tempInCelsius = false;

    // clang-format off
    const QStringList expected = {
        "vardata",                              // 0 not read
        "1", "0", "1", "0", "0", "1",           // 1-6 relays on
        "1", "0", "0", "1",                     // 7-10 lower alarms active
        "0", "1", "1", "0",                     // 11-14 upper alarms active
        "1", "0",                               // 15-16 custom LEDs
        "0", "1",                               // 17-18 external inputs
        "19", "20", "21", "22",                 // 19-22 raw readings
        "1", "0", "1", "0",                     // 23-26 channel monitoring
        "0", "1", "0", "0", "1", "1",           // 27-32 relays locked
        "0", "1", "1", "1", "1", "0", "1", "1", // 33-40 lower then upper alarm monitoring
        "1", "0",                               // 41-42 external alarm monitoring
        "43",                                   // 43 alarm-state bits
        "44", "45", "46", "47",                 // 44-47 scalars
        "48", "49", "50", "51",                 // 48-49 scale min, 50-51 scale max, channels 1-2
        "0",                                    // 52 temperature in Celsius
    };
    // clang-format on
    QCOMPARE(pageLines(s, QStringLiteral("vardata.htm"), 0), expected);

    // A second pass covers extremes. All 32 bits set must print as the unsigned 4294967295, not
    // -1.
    s.tempInCelsius = true;
    s.alarmStateBits = 0xFFFFFFFFu;
    s.channels[0].scalar = 2.5f;
    // 1.8f is not exact in binary, so the page has to print the shortest text that reads back as
    // the same float instead of a widened double.
    s.channels[1].scalar = 1.8f; // single precision, shown as typed
    s.channels[2].scalar = -0.125f;
    // 1234567 has seven significant digits and still prints without an exponent.
    s.channels[3].scalar = 1234567.f;
    const QStringList l = pageLines(s, QStringLiteral("vardata.htm"), 0);
    QCOMPARE(l[52], QStringLiteral("1"));
    QCOMPARE(l[43], QStringLiteral("4294967295"));
    QCOMPARE(l.mid(44, 4), QStringList({"2.5", "1.8", "-0.125", "1234567"}));
}

void tst_UnitPages::labelsPage()
{
    // The labels page has 27 lines: the page name and then the 26 texts that marked numbers L1 to
    // L26, each on its own line.
    const QStringList l = pageLines(marked(), QStringLiteral("lbldata.htm"), 0);
    QCOMPARE(l.size(), 27);
    QCOMPARE(l[0], QStringLiteral("lbldata"));
    for (int n = 1; n < 27; ++n)
        QCOMPARE(l[n], QStringLiteral("L%1").arg(n));
}

void tst_UnitPages::settingsPage()
{
    UnitState s = marked();
    QStringList l = pageLines(s, QStringLiteral("setdata.htm"), 0);
    // 34 lines: the page name, 28 byte settings, the address flag and four octets.
    QCOMPARE(l.size(), 34);
    QCOMPARE(l[0], QStringLiteral("setdata"));
    for (int n = 1; n <= 28; ++n)
        QCOMPARE(l[n], QString::number(n));
    QCOMPARE(l[29], QStringLiteral("0")); // static address in use
    for (int n = 30; n <= 33; ++n)
        QCOMPARE(l[n], QString::number(n));
    s.staticIpEnabled = false;
    QCOMPARE(line(s, QStringLiteral("setdata.htm"), 29), QStringLiteral("1"));
}

void tst_UnitPages::alarmPage()
{
    const QStringList l = pageLines(marked(), QStringLiteral("alarmdata.htm"), 0);
    QCOMPARE(l.size(), 19);
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(l[1 + i], QString(10, QChar(65 + i)) + QLatin1Char('@'));
        QCOMPARE(l[10 + i], QStringLiteral("L%1").arg(10 + i));
    }
    // Only alarms 1 and 2 of the default state are pinned here, as the first real sequence and the
    // first blank one.
    const QStringList d = pageLines(UnitState::defaults(), QStringLiteral("alarmdata.htm"), 0);
    QCOMPARE(d[1], QStringLiteral("AEAf@@@@@@@")); // Lower ON (CH1), momentary relay 1, pause 100
    QCOMPARE(d[2], QStringLiteral("@@@@@@@@@@@"));
}

void tst_UnitPages::loginPage()
{
    UnitState s = UnitState::defaults();
    s.firmwareMajor = 1;
    s.firmwareMinor = 4;
    QCOMPARE(pageLines(s, QStringLiteral("logindata.htm"), 3), QStringList({"logindata", "3", "1", "4"}));
    QCOMPARE(pageLines(s, QStringLiteral("logindata.htm"), 0).at(1), QStringLiteral("0"));
}

void tst_UnitPages::windows1252()
{
    // Bodies are encoded in Windows-1252: é is byte E9, the euro sign is byte 80, and a character
    // outside the code page becomes '?'.
    UnitState s = UnitState::defaults();
    s.unitName = QStringLiteral(u"Caf\u00E9 \u20AC5");
    s.relays[0].name = QStringLiteral(u"\u4E2D"); // no place in the code page
    const QByteArray body = encodeLines(pageLines(s, QStringLiteral("lbldata.htm"), 0));
    // The literal is split after \x80 because a hex escape would otherwise also swallow the
    // following '5', which is a hex digit.
    QVERIFY(body.contains("\r\nCaf\xE9 \x80"
                          "5\r\n"));
    // Relay 1's name sits on its own line, so the lone '?' is framed by CR LF on both sides.
    QVERIFY(body.contains("\r\n?\r\n"));
    // the default unit text of the temperature channel is the degree sign, one byte
    QVERIFY(encodeLines(pageLines(UnitState::defaults(), QStringLiteral("lbldata.htm"), 0))
                .endsWith("\xB0"
                          "C\r\n"));
}

void tst_UnitPages::parseQuery_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("login") << QByteArray("pw_sp=abc&pwstat_sp=p&timestamp=20240131235959")
                           << QStringList{"pw_sp", "pwstat_sp", "timestamp"}
                           << QStringList{"abc", "p", "20240131235959"};
    // %XX escapes decode through Windows-1252, so %B0 becomes the degree sign and %20 a blank.
    QTest::newRow("escapes") << QByteArray("newdata_sp=Tank%201%B0&cmd2_sp=l")
                             << QStringList{"newdata_sp", "cmd2_sp"}
                             << QStringList{QStringLiteral(u"Tank 1\u00B0"), "l"};
    // %80 is the euro sign in that code page, and lower-case hex digits decode like upper case.
    QTest::newRow("euro and lower-case hex") << QByteArray("newdata_sp=%80%e9") << QStringList{"newdata_sp"}
                                             << QStringList{QStringLiteral(u"\u20AC\u00E9")};
    // A '%' without two hex digits after it stays literally in the value instead of making the
    // parse fail.
    QTest::newRow("percent not an escape")
        << QByteArray("newdata_sp=50%&x=%4&y=%zz") << QStringList{"newdata_sp", "x", "y"}
        << QStringList{"50%", "%4", "%zz"};
    // Sequence characters such as braces, brackets and backslashes arrive unescaped and must pass
    // through untouched.
    QTest::newRow("sequence bytes as sent")
        << QByteArray("newdata_sp=@}R[\\]^`{|}@&param_sp=0") << QStringList{"newdata_sp", "param_sp"}
        << QStringList{"@}R[\\]^`{|}@", "0"};
    // A raw byte above 7F with no escape also decodes as Windows-1252.
    QTest::newRow("raw high byte") << QByteArray("newdata_sp=\xB0") << QStringList{"newdata_sp"}
                                   << QStringList{QStringLiteral(u"\u00B0")};
    // Empty pieces between '&' signs are dropped. A piece with no '=' becomes a name with an empty
    // value.
    QTest::newRow("empty value and empty pieces")
        << QByteArray("&newdata_sp=&&cmd2_sp=r&flag") << QStringList{"newdata_sp", "cmd2_sp", "flag"}
        << QStringList{"", "r", ""};
    // Only the first '=' splits a piece; the rest stays in the value.
    QTest::newRow("value with equals sign") << QByteArray("a=b=c") << QStringList{"a"} << QStringList{"b=c"};
}

void tst_UnitPages::parseQuery()
{
    QFETCH(QByteArray, query);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    const QList<Param> p = UnitPages::parseQuery(query);
    QCOMPARE(p.size(), names.size());
    // Parameters keep the order they had in the query.
    for (int i = 0; i < p.size(); ++i) {
        QCOMPARE(QString::fromLatin1(p[i].name), names[i]);
        QCOMPARE(p[i].value, values[i]);
        // Even empty values are non-null. That lets paramValue's null result below mean "absent"
        // rather than "sent empty".
        QVERIFY(!p[i].value.isNull()); // present, even when empty
    }
    QVERIFY(paramValue(p, "missing").isNull());
}

void tst_UnitPages::levels()
{
    UnitState s = UnitState::defaults();
    s.adminPassword = QStringLiteral("adm");
    s.controllerPassword = QStringLiteral("ctl");
    s.readerPassword = QStringLiteral("rdr");
    // Each password grants its own level, with the admin level at 3, the controller at 2 and the
    // reader at 1.
    QCOMPARE(grantedLevel(s, QStringLiteral("adm")), 3);
    QCOMPARE(grantedLevel(s, QStringLiteral("ctl")), 2);
    QCOMPARE(grantedLevel(s, QStringLiteral("rdr")), 1);
    // The match is case-sensitive, and an empty password grants nothing.
    QCOMPARE(grantedLevel(s, QStringLiteral("ADM")), 0);
    QCOMPARE(grantedLevel(s, QString()), 0);
    // With the third argument false, even the admin password grants 0.
    QCOMPARE(grantedLevel(s, QStringLiteral("adm"), false), 0);
    s.readerPassword = QStringLiteral("adm");
    // When two roles share a password, the higher level wins.
    QCOMPARE(grantedLevel(s, QStringLiteral("adm")), 3);
}

void tst_UnitPages::commands_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("lineNo");
    QTest::addColumn<QString>("expected");

    // Each row gives a query, the page to read, the line on it and the text expected there once
    // the command has run at admin level.
    auto row = [](const char *name, const char *q, const char *page, int n, const QString &v) {
        QTest::newRow(name) << QByteArray(q) << QString::fromLatin1(page) << n << v;
    };
    // relays
    row("latch relay 3 on", "param_sp=2&cmd_sp=c", "vardata.htm", 3, "1");
    row("unlatch relay 1", "param_sp=0&cmd_sp=o", "vardata.htm", 1, "0");
    row("lock relay 6", "param_sp=5&param2_sp=1&cmd_sp=v", "vardata.htm", 32, "1");
    // check boxes of the settings window
    row("disable CH1 lower alarms", "param_sp=0&param2_sp=0&cmd_sp=a", "vardata.htm", 33, "0");
    row("disable CH4 upper alarms", "param_sp=7&param2_sp=0&cmd_sp=a", "vardata.htm", 40, "0");
    row("disable External 2 alarms", "param_sp=9&param2_sp=0&cmd_sp=a", "vardata.htm", 42, "0");
    row("disable monitoring channel 3", "param_sp=2&param2_sp=0&cmd_sp=e", "vardata.htm", 25, "0");
    row("temperature in Fahrenheit", "param2_sp=0&cmd_sp=t", "vardata.htm", 52, "0");
    // limits, delays, scalars
    row("lower limit CH2", "param_sp=1&newdata_sp=30&cmd2_sp=a", "setdata.htm", 2, "30");
    row("upper limit CH4 150", "param_sp=3&newdata_sp=150&cmd2_sp=b", "setdata.htm", 8, "150");
    row("lower ON delay CH2", "param_sp=1&newdata_sp=30&cmd2_sp=c", "setdata.htm", 10, "30");
    row("lower OFF delay CH1", "param_sp=0&newdata_sp=255&cmd2_sp=d", "setdata.htm", 13, "255");
    row("upper ON delay CH3", "param_sp=2&newdata_sp=7&cmd2_sp=e", "setdata.htm", 19, "7");
    row("upper OFF delay CH4", "param_sp=3&newdata_sp=0&cmd2_sp=f", "setdata.htm", 24, "0");
    row("external 2 ON delay", "param_sp=1&newdata_sp=12&cmd2_sp=g", "setdata.htm", 26, "12");
    row("external 1 OFF delay", "param_sp=0&newdata_sp=13&cmd2_sp=h", "setdata.htm", 27, "13");
    row("scalar channel 1", "param_sp=0&newdata_sp=2.5&cmd2_sp=i", "vardata.htm", 44, "2.5");
    row("offset channel 3", "param_sp=2&newdata_sp=-1.75&cmd2_sp=i", "vardata.htm", 46, "-1.75");
    // labels
    row("unit name", "newdata_sp=Well 7&cmd2_sp=l&param_sp=0", "lbldata.htm", 1, "Well 7");
    row("channel 1 name", "newdata_sp=Inlet&cmd2_sp=l&param_sp=1", "lbldata.htm", 2, "Inlet");
    row("channel 4 name", "newdata_sp=Horn&cmd2_sp=l&param_sp=4", "lbldata.htm", 5, "Horn");
    row("relay 3 name", "newdata_sp=Pump&cmd2_sp=r&param_sp=2", "lbldata.htm", 8, "Pump");
    row("lower name CH4", "newdata_sp=Dry&cmd2_sp=m&param_sp=3", "lbldata.htm", 15, "Dry");
    row("upper name CH1", "newdata_sp=Over&cmd2_sp=n&param_sp=0", "lbldata.htm", 16, "Over");
    row("custom LED 2 name", "newdata_sp=Lamp&cmd2_sp=o&param_sp=1", "lbldata.htm", 21, "Lamp");
    row("external input 1 name", "newdata_sp=Gate&cmd2_sp=o&param_sp=2", "lbldata.htm", 22, "Gate");
    row("channel 3 units", "newdata_sp=%B0F&cmd2_sp=p&param_sp=2", "lbldata.htm", 26,
        QStringLiteral(u"\u00B0F"));
    row("empty relay name", "newdata_sp=&cmd2_sp=r&param_sp=5", "lbldata.htm", 11, "");
    // alarm sequences
    row("sequence 4", "newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=3", "alarmdata.htm", 4, "AEAf@@@@@@@");
    row("sequence 9 longest pause", "newdata_sp=@@}R@@@@@@@&param_sp=0&cmd3_sp=8", "alarmdata.htm", 9,
        "@@}R@@@@@@@");
    row("label 1", "newdata_sp=Flood&param_sp=1&cmd3_sp=0", "alarmdata.htm", 10, "Flood");
    // network address
    row("static address", "newdata_sp=1921680010200&cmd2_sp=s", "setdata.htm", 29, "0");
    row("static address octet 4", "newdata_sp=1921680010200&cmd2_sp=s", "setdata.htm", 33, "20");
    row("dynamic address", "newdata_sp=0100000050011&cmd2_sp=s", "setdata.htm", 29, "1");
    row("dynamic address octet 1", "newdata_sp=0100000050011&cmd2_sp=s", "setdata.htm", 30, "10");
}

// At admin level each command answers OK and the page shows the new value in the right line;
// nothing else on any page changes.
void tst_UnitPages::commands()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, page);
    QFETCH(int, lineNo);
    QFETCH(QString, expected);

    UnitState s = UnitState::defaults();
    // The flag is set so the address rows start from a known value.
    s.staticIpEnabled = true;
    // A copy taken before the command, rendered page by page afterwards to find every line that
    // moved.
    const UnitState before = s;
    const CommandResult r = applyCommand(s, UnitPages::parseQuery(query), 3);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, QByteArray("OK\r\n"));
    QVERIFY(r.changed);
    QCOMPARE(line(s, page, lineNo), expected);
    int differing = 0;
    for (const QString &p : pageNames())
        for (int n = 0; n < pageLines(s, p, 0).size(); ++n)
            differing += line(s, p, n) != line(before, p, n);
    QVERIFY(differing <= 5); // one line, or for an address its flag and four octets
    // Outside the address rows, exactly one line may change. If the command wrote the value the
    // page already showed, none may change.
    if (!query.contains("cmd2_sp=s"))
        QCOMPARE(differing, line(before, page, lineNo) == expected ? 0 : 1);
}

void tst_UnitPages::refused_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("status");

    // Relay commands need level 2. Limits, alarm monitoring, passwords and sequences need level 3,
    // so a controller (level 2) is refused with 403.
    QTest::newRow("relay as reader") << QByteArray("param_sp=0&cmd_sp=o") << 1 << 403;
    QTest::newRow("relay lock as reader") << QByteArray("param_sp=0&param2_sp=1&cmd_sp=v") << 1 << 403;
    QTest::newRow("limit as controller") << QByteArray("param_sp=0&newdata_sp=5&cmd2_sp=a") << 2 << 403;
    QTest::newRow("enable as controller") << QByteArray("param_sp=0&param2_sp=0&cmd_sp=a") << 2 << 403;
    QTest::newRow("password as controller") << QByteArray("newdata_sp=mine&cmd2_sp=u") << 2 << 403;
    QTest::newRow("sequence as controller")
        << QByteArray("newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=0") << 2 << 403;
    QTest::newRow("anything without a password") << QByteArray("param_sp=0&cmd_sp=c") << 0 << 403;
    // Malformed commands get 400 even at admin level: a relay index past 5, a missing index, an
    // unknown or doubled letter, or two command keys in one query.
    QTest::newRow("relay 7") << QByteArray("param_sp=6&cmd_sp=c") << 3 << 400;
    QTest::newRow("relay without index") << QByteArray("cmd_sp=c") << 3 << 400;
    QTest::newRow("unknown letter") << QByteArray("param_sp=0&cmd_sp=x") << 3 << 400;
    QTest::newRow("two letters") << QByteArray("param_sp=0&cmd_sp=cc") << 3 << 400;
    QTest::newRow("two commands") << QByteArray("param_sp=0&cmd_sp=c&cmd2_sp=a&newdata_sp=1") << 3 << 400;
    QTest::newRow("no command") << QByteArray("param_sp=0") << 3 << 400;
    // Byte settings accept only whole numbers from 0 to 255. Only two external inputs exist, so
    // index 2 is out of range.
    QTest::newRow("byte 256") << QByteArray("param_sp=0&newdata_sp=256&cmd2_sp=c") << 3 << 400;
    QTest::newRow("byte negative") << QByteArray("param_sp=0&newdata_sp=-1&cmd2_sp=c") << 3 << 400;
    QTest::newRow("byte fraction") << QByteArray("param_sp=0&newdata_sp=2.5&cmd2_sp=c") << 3 << 400;
    QTest::newRow("external delay 3") << QByteArray("param_sp=2&newdata_sp=1&cmd2_sp=g") << 3 << 400;
    QTest::newRow("scalar not a number") << QByteArray("param_sp=0&newdata_sp=abc&cmd2_sp=i") << 3 << 400;
    // 1e60 does not fit in single precision, so it is refused rather than stored as infinity.
    QTest::newRow("scalar overflow") << QByteArray("param_sp=0&newdata_sp=1e60&cmd2_sp=i") << 3 << 400;
    QTest::newRow("enable flag 2") << QByteArray("param_sp=0&param2_sp=2&cmd_sp=e") << 3 << 400;
    // Only channels 1 to 3 have units, so index 3 is refused.
    QTest::newRow("channel 4 units") << QByteArray("newdata_sp=dB&cmd2_sp=p&param_sp=3") << 3 << 400;
    // A line break in any text would split a page line and shift every line after it, so escaped
    // CR or LF is refused.
    QTest::newRow("label with line break")
        << QByteArray("newdata_sp=a%0D%0Ab&cmd2_sp=l&param_sp=0") << 3 << 400;
    QTest::newRow("alarm label with LF") << QByteArray("newdata_sp=a%0Ab&param_sp=1&cmd3_sp=0") << 3 << 400;
    // A sequence must be 11 characters; 10 is refused, as is a control byte such as %1A.
    QTest::newRow("sequence of 10") << QByteArray("newdata_sp=@@@@@@@@@@&param_sp=0&cmd3_sp=0") << 3 << 400;
    QTest::newRow("sequence with control byte")
        << QByteArray("newdata_sp=@@>%1A@@@@@@@&param_sp=0&cmd3_sp=0") << 3 << 400;
    QTest::newRow("alarm 10") << QByteArray("newdata_sp=x&param_sp=1&cmd3_sp=9") << 3 << 400;
    QTest::newRow("address of 12 digits") << QByteArray("newdata_sp=192168001020&cmd2_sp=s") << 3 << 400;
    QTest::newRow("address octet 256") << QByteArray("newdata_sp=2561680010200&cmd2_sp=s") << 3 << 400;
    QTest::newRow("address flag 2") << QByteArray("newdata_sp=1921680010202&cmd2_sp=s") << 3 << 400;
    // Passwords of 2 or 9 characters are refused; momentaryAndLocks shows that 3 to 6 characters
    // are accepted.
    QTest::newRow("password of 2") << QByteArray("newdata_sp=ab&cmd2_sp=w") << 3 << 400;
    QTest::newRow("password of 9") << QByteArray("newdata_sp=abcdefghi&cmd2_sp=w") << 3 << 400;
    QTest::newRow("log-in status other than p") << QByteArray("pwstat_sp=q") << 3 << 400;
}

// A refused command answers with a non-empty body and leaves every page as it was.
void tst_UnitPages::refused()
{
    QFETCH(QByteArray, query);
    QFETCH(int, level);
    QFETCH(int, status);
    UnitState s = UnitState::defaults();
    // Comparing the whole state as JSON also catches changes to fields that no page shows.
    const QByteArray before = s.toJson();
    const CommandResult r = applyCommand(s, UnitPages::parseQuery(query), level);
    QCOMPARE(r.status, status);
    QVERIFY(!r.body.isEmpty());
    QVERIFY(!r.changed);
    // -1 means no relay pulse was asked for.
    QCOMPARE(r.momentaryRelay, -1);
    QCOMPARE(s.toJson(), before);
}

void tst_UnitPages::momentaryAndLocks()
{
    UnitState s = UnitState::defaults();
    // the log-in status request needs no level and changes nothing
    CommandResult r = applyCommand(s, UnitPages::parseQuery("pwstat_sp=p"), 0);
    QCOMPARE(r.status, 200);
    QVERIFY(!r.changed);

    // A momentary command returns the relay index so the caller can run the pulse; a controller
    // may do this.
    r = applyCommand(s, UnitPages::parseQuery("param_sp=4&cmd_sp=m"), 2);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.momentaryRelay, 4); // the server turns the relay over and back

    // Locking needs only level 2 as well.
    r = applyCommand(s, UnitPages::parseQuery("param_sp=4&param2_sp=1&cmd_sp=v"), 2);
    QCOMPARE(r.status, 200);
    QVERIFY(s.relays[4].locked);
    for (const char *q : {"param_sp=4&cmd_sp=c", "param_sp=4&cmd_sp=o", "param_sp=4&cmd_sp=m"}) {
        // Even at admin level, a locked relay answers 409 to latch, unlatch and pulse, and stays
        // off.
        r = applyCommand(s, UnitPages::parseQuery(q), 3);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.momentaryRelay, -1);
        QVERIFY(!s.relays[4].on);
    }
    r = applyCommand(s, UnitPages::parseQuery("param_sp=4&param2_sp=0&cmd_sp=v"), 2);
    QVERIFY(!s.relays[4].locked);
    r = applyCommand(s, UnitPages::parseQuery("param_sp=4&cmd_sp=c"), 2);
    QCOMPARE(r.status, 200);
    QVERIFY(s.relays[4].on);

    // new passwords take effect for the next command
    r = applyCommand(s, UnitPages::parseQuery("newdata_sp=n3wAdm&cmd2_sp=u"), 3);
    QCOMPARE(r.status, 200);
    QCOMPARE(grantedLevel(s, QStringLiteral("n3wAdm")), 3);
    QCOMPARE(grantedLevel(s, QStringLiteral("admin")), 0);
    applyCommand(s, UnitPages::parseQuery("newdata_sp=ctl&cmd2_sp=v"), 3);
    // A password may contain a blank.
    applyCommand(s, UnitPages::parseQuery("newdata_sp=rd r&cmd2_sp=w"), 3);
    QCOMPARE(grantedLevel(s, QStringLiteral("ctl")), 2);
    QCOMPARE(grantedLevel(s, QStringLiteral("rd r")), 1);
}

// Generates a main that runs the tests with a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_UnitPages)
#include "tst_unitpages.moc"
