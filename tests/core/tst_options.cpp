// The program options of Settings.ini, headless: the poll interval and "force to stay connected"
// as every reader takes them, and the poll timer taking a new interval. The Options window itself
// is tested in tests/app/tst_optionswindow.
#include "CoreTestSupport.h"
#include "modHelpers.h"

class tst_Options : public QObject
{
    Q_OBJECT

    static void writeSetting(const QString &key, const QString &value)
    {
        QFile::remove(SettingsFile);
        if (!value.isNull())
            QVERIFY(WriteIniString(OptionsSection, key, value));
    }
    // Whether the error log holds an overflow entry; the log is emptied for the next check.
    static bool errorLogHasOverflow()
    {
        QFile log(ErrorLogFile());
        const bool found = log.open(QIODevice::ReadOnly) && log.readAll().contains("Error 6 (Overflow)");
        log.close();
        QFile::remove(ErrorLogFile());
        return found;
    }

private slots:
    void initTestCase()
    {
        AppTitle = MakeAppTitle();
        SettingsFile = ProgramFolder() + "/Settings.ini";
    }
    void init()
    {
        QFile::remove(SettingsFile);
        QFile::remove(ErrorLogFile());
    }
    void cleanup() { PollTimer()->setInterval(0); }

    void scanIntervalReaders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("interval");
        QTest::newRow("missing") << "" << 200;
        QTest::newRow("zero") << "0" << 200;
        QTest::newRow("below") << "199" << 200;
        QTest::newRow("at 200") << "200" << 200;
        QTest::newRow("plain") << "1234" << 1234;
        QTest::newRow("negative") << "-500" << 200;
        QTest::newRow("leading number") << "300 ms" << 300;
        QTest::newRow("half to even") << "250.5" << 250;
        QTest::newRow("beyond 16 bits") << "100000" << 200;
        QTest::newRow("below 16 bits") << "-40000" << 200;
        QTest::newRow("lowest 16-bit value") << "-32768" << 200;
        QTest::newRow("rounds into 16 bits") << "-32768.5" << 200;
        QTest::newRow("letters") << "fast" << 200;
    }
    void scanIntervalReaders()
    {
        QFETCH(QString, text);
        QFETCH(int, interval);
        // Outside the 16-bit range either way is an overflow, logged before the fallback.
        const bool overflow = !ToWhole<qint16>(ReadNumber(text)).has_value();
        QCOMPARE(int(ScanIntervalFromText(text)), interval);
        QCOMPARE(errorLogHasOverflow(), overflow);
        writeSetting("ScanInterval", text);
        QCOMPARE(int(ReadScanIntervalSetting()), interval);
        QCOMPARE(errorLogHasOverflow(), overflow);
    }

    void forceConnectReader_data()
    {
        QTest::addColumn<QString>("text"); // null: no options file
        QTest::addColumn<bool>("force");
        QTest::newRow("no options file") << QString() << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("force needs leading 1") << "2" << false;
        QTest::newRow("force leading 1 with text") << "1 yes" << true;
        QTest::newRow("force yes is off") << "yes" << false;
    }
    void forceConnectReader()
    {
        QFETCH(QString, text);
        QFETCH(bool, force);
        writeSetting("ForceConnect", text);
        QCOMPARE(ReadForceConnectSetting(), force);
    }

    void pollTimerTakesTheInterval()
    {
        PollTimer()->setEnabled(true);
        ApplyPollInterval(750);
        QCOMPARE(PollTimer()->interval(), 750);
        QVERIFY(PollTimer()->isEnabled());
        QVERIFY(PollTimer()->isRunning());
        ApplyPollInterval(0);
        QCOMPARE(PollTimer()->interval(), 0);
        QVERIFY(!PollTimer()->isRunning());
    }
};

QARN_CORE_TEST_MAIN(tst_Options)
#include "tst_options.moc"
