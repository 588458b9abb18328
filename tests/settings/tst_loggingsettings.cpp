// The logging settings without the window: the schedules' summaries and their hour and day lists
// (English weekday names), the page's values stored into a site's settings (the whole-number boxes
// held to 0-32767, so nothing negative is stored; a schedule without a choice keeps the stored
// one), the log file the save dialog starts with and its filter, and the test file written from
// the templates for a site (test.htm or test.txt, its content, a file that cannot be written).
#include "../core/CoreTestSupport.h"
#include "LoggingSettings.h"
#include "modLifecycle.h"

#include <QFileInfo>

// Test object for the logging settings: each test function gets a fresh site fixture from init and
// has it torn down in cleanup. The factory is installed only once, for the whole run.
class tst_LoggingSettings : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    // Matches the host "unit1" and port "80" given to CreateLocation below, so Host2Index(key)
    // finds that site. The same text is what %sitename expands to in the test files.
    const QString key = QStringLiteral("unit1:80");

    // Resolves the key again on every call. It is only valid after CreateLocation in the current
    // test function, because cleanup tears the site fixture down.
    LocationRecord *record() const { return LocationAt(Host2Index(key)); }

private slots:
    // Runs once before the first test function, unlike init, which runs before each one.
    void initTestCase() { factory.install(); }
    void init() { fx.setUp(); }
    // Tears the fixture down first, then deletes the whole data folder. Files and folders that one
    // test row leaves behind, such as test.htm or a folder named test.htm, therefore cannot
    // satisfy or break the next row.
    void cleanup()
    {
        fx.tearDown();
        QDir(Options().DataFolder()).removeRecursively();
    }

    // Mode numbers follow the order of DeliveryModeTexts: 0 Disabled, 3 Every 12 hours, 4 Every
    // day, 5 Every week, 6 Every month, 7 On reaching size limit. Hour and day are the two detail
    // bytes.
    void summary_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("summary");
        // A daily schedule shows only the hour, so the day byte 3 has no effect.
        QTest::newRow("every day") << 4 << 8 << 3 << "at 08:00";
        QTest::newRow("every week on Monday") << 5 << 8 << 1 << "at 08:00 every Monday";
        QTest::newRow("every week on Sunday") << 5 << 23 << 0 << "at 23:00 every Sunday";
        QTest::newRow("every week on Saturday") << 5 << 0 << 6 << "at 00:00 every Saturday";
        // A weekday byte beyond 6 (here 14) is expected to read as Sunday, the first weekday,
        // rather than giving no summary.
        QTest::newRow("weekday beyond the week") << 5 << 0 << 14 << "at 00:00 every Sunday";
        // In monthly mode the day byte is zero-based: 14 is shown as "15", and 27, the last entry,
        // as "28".
        QTest::newRow("every month") << 6 << 0 << 14 << "at 00:00 every 15 day";
        QTest::newRow("every month, last day") << 6 << 12 << 27 << "at 12:00 every 28 day";
        // Modes without a fixed time of day (0, 3 and 7 here) give an empty summary whatever the
        // details hold.
        QTest::newRow("disabled") << 0 << 8 << 1 << "";
        QTest::newRow("every 12 hours") << 3 << 8 << 1 << "";
        QTest::newRow("size limit") << 7 << 8 << 1 << "";
    }
    void summary()
    {
        QFETCH(int, mode);
        QFETCH(int, hour);
        QFETCH(int, day);
        QFETCH(QString, summary);
        // The details go in as {hour, day}, the same two-byte order as LogAutoEmailDetails and
        // LogAutoPrintDetails.
        QCOMPARE(LoggingSettings::DeliverySummary(mode, {quint8(hour), quint8(day)}), summary);
    }

    void detailLists()
    {
        const QStringList hours = LoggingSettings::HourTexts();
        // The list has one entry per hour, formatted with two digits, so the list index equals the
        // stored hour byte.
        QCOMPARE(hours.size(), 24);
        QCOMPARE(hours.first(), QStringLiteral("00:00"));
        QCOMPARE(hours[8], QStringLiteral("08:00"));
        QCOMPARE(hours.last(), QStringLiteral("23:00"));
        // The week starts with Sunday at index 0, matching the Sunday row of summary_data.
        QCOMPARE(LoggingSettings::DayTexts(5),
                 (QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
        // Both the daily and the monthly mode get 28 numbered days, so stored day byte 27 is the
        // last entry, "28".
        for (int mode : {4, 6}) {
            const QStringList days = LoggingSettings::DayTexts(mode);
            QCOMPARE(days.size(), 28);
            QCOMPARE(days.first(), QStringLiteral("1"));
            QCOMPARE(days.last(), QStringLiteral("28"));
        }
        // A stored byte the list has is preset, any other presets the first entry.
        QCOMPARE(LoggingSettings::PresetIndex(6, 28), 6);
        // PresetIndex(stored, count): 23 of 24 presets itself. 24 equals the count, so it falls
        // back to entry 0. 27 against the 7 weekdays also falls back to 0.
        QCOMPARE(LoggingSettings::PresetIndex(23, 24), 23);
        QCOMPARE(LoggingSettings::PresetIndex(24, 24), 0);
        QCOMPARE(LoggingSettings::PresetIndex(27, 7), 0);
        // The position in this list is the mode number used by DeliverySummary and DayTexts.
        QCOMPARE(LoggingSettings::DeliveryModeTexts(),
                 (QStringList{"Disabled", "Every hour", "Every 3 hours", "Every 12 hours", "Every day",
                              "Every week", "Every month", "On reaching size limit"}));
    }

    // The same text goes into all three whole-number boxes. Traced rows: 40000 clamps to 32767,
    // "-5" stores 0 while "-5x" stores 5, and halves round to even: 12.5 gives 12, 7.5 gives 8.
    void storedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stored");
        QTest::newRow("number") << "15" << 15;
        QTest::newRow("negative is never stored") << "-5" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("negative with letters") << "-5x" << 5;
        QTest::newRow("above the range") << "40000" << 32767;
        QTest::newRow("above the range with letters") << "99999 min" << 32767;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("half to even down") << "12.5" << 12;
        QTest::newRow("half to even up") << "7.5" << 8;
    }
    void storedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, stored);
        LogSettings s;
        // Every field is preset to 99. A row that expects 0 therefore proves the box overwrote the
        // field rather than leaving the old value.
        s.LogInt = s.LogDelInt = s.LogSizeLimit = 99;
        // The page values start from the stored settings, so only the three boxes differ from what
        // is stored.
        LoggingSettings::PageValues v = LoggingSettings::ValuesOf(s);
        v.logInt = v.logDays = v.sizeLimit = text;
        // Store's return value is checked as well as the three fields; with equal texts it matches
        // each of them.
        QCOMPARE(int(LoggingSettings::Store(s, v)), stored);
        QCOMPARE(int(s.LogInt), stored);
        QCOMPARE(int(s.LogDelInt), stored);
        QCOMPARE(int(s.LogSizeLimit), stored);
    }

    // Round trip of the whole page: load with ValuesOf, change the fields, then Store and compare
    // field by field.
    void storedPage()
    {
        LogSettings s;
        s.LogAutoPrint = 9; // beyond the list: no choice shown, kept at storing
        s.LogAutoEmail = 5;
        s.LogAutoEmailDetails = {8, 1};
        s.LogAutoPrintDetails = {3, 4};
        LoggingSettings::PageValues v = LoggingSettings::ValuesOf(s);
        // -1 stands for "no entry chosen", which is what a stored value beyond the mode list
        // gives. 5 lies within the list and comes back as itself.
        QCOMPARE(v.autoPrint, -1);
        QCOMPARE(v.autoEmail, 5);
        v.logFile = QStringLiteral("/logs/a.txt");
        v.autoEmail = 6;
        v.emailAddr = QStringLiteral("ops@example.net");
        v.emailSubj = QStringLiteral("Log of %sitename");
        v.formats = {QStringLiteral("head"), QStringLiteral("line %timestamp")};
        v.alarmSymbols = {QStringLiteral("v"), QStringLiteral("^")};
        v.appendMarkers = true;
        // The return value is not needed here; only the fields written are checked.
        LoggingSettings::Store(s, v);
        // With no choice shown (-1), the stored 9 is kept rather than replaced.
        QCOMPARE(int(s.LogAutoPrint), 9);
        QCOMPARE(int(s.LogAutoEmail), 6);
        // The details are written by the details panel only.
        QCOMPARE(s.LogAutoEmailDetails, (std::array<quint8, 2>{8, 1}));
        QCOMPARE(s.LogAutoPrintDetails, (std::array<quint8, 2>{3, 4}));
        QCOMPARE(s.LogFile, v.logFile);
        QCOMPARE(s.LogEmailAddr, v.emailAddr);
        QCOMPARE(s.LogEmailSubj, v.emailSubj);
        QCOMPARE(s.LogFormat, v.formats);
        QCOMPARE(s.LogAlarmSym, v.alarmSymbols);
        QVERIFY(s.LogAppendMarkers);
    }

    // Filter index: 1 for .txt, 2 for .htm or .html in any letter case, 3 for .rtf, 0 for anything
    // else. In the start name a ":" in the file name becomes "_".
    void browse_data()
    {
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("start");
        QTest::newRow("text") << "/logs/a.txt" << 1 << "/logs/a.txt";
        QTest::newRow("html in capitals") << "/logs/a.HTML" << 2 << "/logs/a.HTML";
        QTest::newRow("htm") << "/logs/a.htm" << 2 << "/logs/a.htm";
        QTest::newRow("rtf") << "/logs/a.rtf" << 3 << "/logs/a.rtf";
        QTest::newRow("other extension") << "/logs/a.log" << 0 << "/logs/a.log";
        QTest::newRow("name made safe")
            << "/logs/unit1:80 Software Log.html" << 2 << "/logs/unit1_80 Software Log.html";
    }
    void browse()
    {
        QFETCH(QString, logFile);
        QFETCH(int, filter);
        QFETCH(QString, start);
        QCOMPARE(LoggingSettings::BrowseFilterIndex(logFile), filter);
        QCOMPARE(LoggingSettings::BrowseStartName(logFile), start);
    }

    // upTo 0 writes only the first template, while 1 adds the second. An .html or .HTM log gives
    // test.htm and a .txt log gives test.txt. Each line ends in CR LF, with %sitename expanded to
    // the site key and %mtrname1 to the first channel's name.
    void testFile_data()
    {
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<int>("upTo");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("header of an html log") << "x.html" << 0 << "test.htm" << QByteArray("H unit1:80\r\n");
        QTest::newRow("header and line of an html log")
            << "x.HTM" << 1 << "test.htm" << QByteArray("H unit1:80\r\nL Pump\r\n");
        QTest::newRow("header and line of a text log")
            << "x.txt" << 1 << "test.txt" << QByteArray("H unit1:80\r\nL Pump\r\n");
    }
    void testFile()
    {
        QFETCH(QString, logFile);
        QFETCH(int, upTo);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        // Creates the site behind key, so record() and MeterAt(Host2Index(key)) find it.
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QString());
        record()->Channels[0].Name = QStringLiteral("Pump");
        // Putting the log in the data folder makes the test file land beside it, which cleanup
        // then removes.
        record()->Logging.LogFile = Options().DataFolder() + QLatin1Char('/') + logFile;
        // The stored header must not appear in the output: the templates passed to TestFileOf are
        // the ones used.
        record()->Logging.LogFormat[0] = QStringLiteral("stored header, not used");
        const QString path = Options().DataFolder() + QLatin1Char('/') + name;
        // A longer file already stands at the target path. The exact comparison of the content
        // read back shows the new write replaces it completely rather than leaving old bytes at
        // the end.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older, longer test file\r\n");
        old.close();
        // The file as Test makes it on the UI thread, then writes it on the worker of its folder.
        const LoggingSettings::TestFile file = LoggingSettings::TestFileOf(
            MeterAt(Host2Index(key)), {QStringLiteral("H %sitename"), QStringLiteral("L %mtrname1")}, upTo);
        // The path is the log file's folder joined with the name chosen from the log's extension.
        QCOMPARE(file.path, path);
        QCOMPARE(file.bytes, content);
        QVERIFY(LoggingSettings::WriteTestFile(file));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    // A folder occupies the test file's path, so the write must fail. No other file may be written
    // in its place, and the folder must stay where it is.
    void testFileThatCannotBeWritten()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QString());
        record()->Logging.LogFile = Options().DataFolder() + QStringLiteral("/x.html");
        // A folder stands where the test file would go.
        QVERIFY(QDir().mkpath(Options().DataFolder() + QStringLiteral("/test.htm")));
        const LoggingSettings::TestFile file = LoggingSettings::TestFileOf(
            MeterAt(Host2Index(key)), {QStringLiteral("H %sitename"), QString()}, 1);
        // The path is still chosen from the .html log, even though it cannot be written.
        QCOMPARE(file.path, Options().DataFolder() + QStringLiteral("/test.htm"));
        QVERIFY(!LoggingSettings::WriteTestFile(file));
        // The failed write leaves the folder as it found it.
        QVERIFY(QFileInfo(file.path).isDir());
        // TestExpansion expands one template without writing anything, and gives the same text the
        // file would hold.
        QCOMPARE(LoggingSettings::TestExpansion(MeterAt(Host2Index(key)), QStringLiteral("H %sitename")),
                 QStringLiteral("H unit1:80"));
        // A failed test.htm write does not fall back to writing test.txt.
        QVERIFY(!QFile::exists(Options().DataFolder() + QStringLiteral("/test.txt")));
    }
};

int main(int argc, char *argv[])
{
    setUpTestHome();
    // The variable is set before the application object is made, so the weekday names checked in
    // detailLists do not depend on the machine's locale.
    qputenv("LC_ALL", "C"); // English weekday names
    QCoreApplication app(argc, argv);
    // Installed once before qExec, so every test function that creates a site runs with it in
    // place.
    InstallSiteLifecycle();
    tst_LoggingSettings tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_loggingsettings.moc"
