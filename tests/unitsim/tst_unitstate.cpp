// The simulated unit's state file: partial files over the defaults, refusal of values a page
// could not carry, and the round trip of a saved state.
#include "UnitPages.h"
#include "UnitState.h"

#include <QTemporaryDir>
#include <QtTest>

// Each slot starts from its own UnitState, so no test depends on what another loaded; only the XDG
// variables set in initTestCase are shared.
class tst_UnitState : public QObject
{
    Q_OBJECT

private:
    // Temporary root whose data, config and run subdirectories become the XDG paths; it is removed
    // when the fixture is destroyed.
    QTemporaryDir m_home;

private slots:
    void initTestCase();
    void defaults();
    void partialFile();
    void refused_data();
    void refused();
    void roundTrip();
    void files();
};

void tst_UnitState::initTestCase()
{
    // If the directory could not be created its paths would be meaningless, so stop before
    // pointing the variables at them.
    QVERIFY(m_home.isValid());
    // QtTest runs initTestCase before every other slot, so any standard-path lookup made by the
    // tests resolves under the temporary root.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")).toUtf8());
}

// The defaults make a unit whose pages a reader accepts as they are: three distinct passwords of
// 3 to 8 characters, every sequence of eleven valid codes, names that fit the editor's boxes.
void tst_UnitState::defaults()
{
    const UnitState s = UnitState::defaults();
    const QStringList pw = {s.adminPassword, s.controllerPassword, s.readerPassword};
    // A set of the three passwords has size 3 only if no two are equal; with a shared password
    // grantedLevel, which tests admin first, could never grant the lower level.
    QCOMPARE(QSet<QString>(pw.begin(), pw.end()).size(), 3);
    for (const QString &p : pw)
        QVERIFY(p.size() >= 3 && p.size() <= 8);
    QVERIFY(!s.unitName.isEmpty() && s.unitName.size() <= 16);
    for (const auto &r : s.relays)
        QVERIFY(!r.name.isEmpty() && r.name.size() <= 14);
    for (const auto &c : s.channels) {
        QVERIFY(c.raw >= 0 && c.raw <= 255);
        QVERIFY(c.units.size() <= 8);
    }
    for (const auto &a : s.alarms) {
        // Eleven characters, the length validSequence requires before a command may store a
        // sequence.
        QCOMPARE(a.sequence.size(), 11);
        QVERIFY(a.label.size() <= 14);
    }
    // a reader below firmware 1.3-1.5 gets no line-count tolerance from the simulator by default
    QVERIFY(!(s.firmwareMajor == 1 && s.firmwareMinor >= 3 && s.firmwareMinor <= 5));
}

void tst_UnitState::partialFile()
{
    UnitState s = UnitState::defaults();
    QString error;
    // Only the keys in the text change; every omitted key, array entry or field keeps the default
    // already in s.
    QVERIFY2(s.loadJson(R"({
        "unitName": "Tank Farm",
        "firmwareMajor": 1, "firmwareMinor": 4,
        "passwords": {"admin": "boss"},
        "staticIp": "10.0.0.5", "staticIpEnabled": true,
        "alarmStateBits": 4294967295,
        "channels": [{"raw": 64, "scalar": 2}, {"raw": 255}],
        "relays": [{"on": false}, {"name": "Valve", "on": true, "locked": true}],
        "alarms": [{"label": "Overflow"}]
    })",
                        &error),
             qPrintable(error));
    QCOMPARE(s.unitName, QStringLiteral("Tank Farm"));
    QCOMPARE(s.firmwareMajor, 1);
    QCOMPARE(s.firmwareMinor, 4);
    QCOMPARE(s.adminPassword, QStringLiteral("boss"));
    QCOMPARE(s.readerPassword, UnitState::defaults().readerPassword);
    QCOMPARE(s.staticIp, (std::array<int, 4>{10, 0, 0, 5}));
    QVERIFY(s.staticIpEnabled);
    // 4294967295 is 0xFFFFFFFF, the largest 32-bit unsigned value, so all the bits must come
    // through the JSON number without truncation or sign change.
    QCOMPARE(s.alarmStateBits, 0xFFFFFFFFu);
    QCOMPARE(s.channels[0].raw, 64);
    QCOMPARE(s.channels[0].scalar, 2.0f);
    QCOMPARE(s.channels[0].name, UnitState::defaults().channels[0].name);
    QCOMPARE(s.channels[1].raw, 255);
    // The array held two entries, so the third channel keeps its default.
    QCOMPARE(s.channels[2].raw, UnitState::defaults().channels[2].raw);
    QVERIFY(!s.relays[0].on);
    QCOMPARE(s.relays[1].name, QStringLiteral("Valve"));
    QVERIFY(s.relays[1].on && s.relays[1].locked);
    QCOMPARE(s.alarms[0].label, QStringLiteral("Overflow"));
    // An entry giving only a label keeps its default sequence.
    QCOMPARE(s.alarms[0].sequence, UnitState::defaults().alarms[0].sequence);
}

void tst_UnitState::refused_data()
{
    // key is the path the error text must start with; it is empty for failures of the whole
    // document, where no key can be named.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::newRow("not json") << QByteArray("{unitName:") << QString();
    QTest::newRow("not an object") << QByteArray("[1,2]") << QString();
    QTest::newRow("raw 256") << QByteArray(R"({"channels":[{"raw":256}]})") << "channels[0].raw";
    QTest::newRow("raw fraction") << QByteArray(R"({"channels":[{"raw":1.5}]})") << "channels[0].raw";
    QTest::newRow("raw as text") << QByteArray(R"({"channels":[{"raw":"5"}]})") << "channels[0].raw";
    QTest::newRow("five channels") << QByteArray(R"({"channels":[{},{},{},{},{}]})") << "channels";
    QTest::newRow("name with line break")
        << QByteArray(R"({"relays":[{},{"name":"a\r\nb"}]})") << "relays[1].name";
    QTest::newRow("name outside the code page") << QByteArray(R"({"unitName":"\u4e2d"})") << "unitName";
    QTest::newRow("flag as number") << QByteArray(R"({"tempInCelsius":1})") << "tempInCelsius";
    QTest::newRow("tolerance negative")
        << QByteArray(R"({"lowerAlarms":[{"tolerance":-1}]})") << "lowerAlarms[0].tolerance";
    QTest::newRow("address") << QByteArray(R"({"staticIp":"10.0.0.256"})") << "staticIp";
    QTest::newRow("passwords not an object") << QByteArray(R"({"passwords":"x"})") << "passwords";
    QTest::newRow("firmware 256") << QByteArray(R"({"firmwareMajor":256})") << "firmwareMajor";
}

// A refused file changes nothing, not even the keys before the bad one, and names the bad key.
void tst_UnitState::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    UnitState s = UnitState::defaults();
    // Every '{"' gains a valid unitName change as its first key, the top-level object included,
    // e.g. {"channels":... becomes {"unitName":"Changed","channels":...; rows with no '{"' stay as
    // they are.
    json.replace("{\"", "{\"unitName\":\"Changed\",\"");
    // Snapshot before the load; comparing the serialised state afterwards shows that the good key
    // before the bad one was not applied either.
    const QByteArray before = s.toJson();
    QString error;
    QVERIFY(!s.loadJson(json, &error));
    QVERIFY(!error.isEmpty());
    if (!key.isEmpty())
        QVERIFY2(error.startsWith(key + QLatin1Char(' ')), qPrintable(error));
    QCOMPARE(s.toJson(), before);
}

void tst_UnitState::roundTrip()
{
    UnitState a = UnitState::defaults();
    // A character beyond ASCII, so the name must pass through toJson, loadJson and the page
    // encoding unchanged.
    a.unitName = QStringLiteral(u"Caf\u00E9");
    a.channels[1].scalar = 1.8f;
    a.channels[0].scaleMin = -2.5f;
    a.relays[3] = {QStringLiteral("Gate"), true, true};
    // Top and bottom bits set, catching a sign or width change in either direction.
    a.alarmStateBits = 0x80000001u;
    a.staticIpEnabled = true;
    a.staticIp = {172, 16, 0, 1};
    a.extInputs[1].offDelay = 200;
    a.upperAlarms[2].monitorEnabled = false;
    // Eleven characters, each from '@' to '}', the bounds validSequence accepts.
    a.alarms[8] = {QStringLiteral("@@}R@@@@@@@"), QStringLiteral("Last")};

    UnitState b; // not the defaults: every field must come from the file
    QString error;
    QVERIFY2(b.loadJson(a.toJson(), &error), qPrintable(error));
    QCOMPARE(b.toJson(), a.toJson());
    // Access level 1 only feeds what logindata.htm echoes; equal page lines show the loaded state
    // also renders the same on every page.
    for (const QString &page : UnitPages::pageNames())
        QCOMPARE(UnitPages::pageLines(b, page, 1), UnitPages::pageLines(a, page, 1));
}

void tst_UnitState::files()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.json"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"unitName": "From File"})");
    f.close();
    UnitState s = UnitState::defaults();
    QVERIFY(s.loadFile(path));
    QCOMPARE(s.unitName, QStringLiteral("From File"));
    QString error;
    // A file that does not exist is a failure with a message, not an empty state.
    QVERIFY(!s.loadFile(dir.filePath(QStringLiteral("missing.json")), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_UnitState)
#include "tst_unitstate.moc"
