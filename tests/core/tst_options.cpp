// The program options of Settings.ini, headless: the poll interval and "force to stay connected"
// as every reader takes them, the options object writing and reading them back, and the poll timer
// taking a new interval. The Options window itself
// is tested in tests/app/tst_optionswindow.
#include "CoreTestSupport.h"
#include "ProgramOptions.h"
#include "modHelpers.h"

class tst_Options : public QObject
{
    Q_OBJECT

    static void writeSetting(const QString &key, const QString &value)
    {
        // Removing the file first means each row starts from a settings file that holds only this
        // one key. A null value writes nothing, so the "no options file" rows really have no file.
        // QVERIFY inside this helper returns only from the helper, not from the calling test.
        QFile::remove(Options().SettingsFile());
        if (!value.isNull())
            QVERIFY(WriteIniString(OptionsSection, key, value));
    }
    // Whether the error log holds an overflow entry; the log is emptied for the next check.
    static bool errorLogHasOverflow()
    {
        QFile log(ErrorLogFile());
        // A log that cannot be opened, because nothing was logged, counts as no overflow. Removing
        // the log afterwards lets the second check in scanIntervalReaders see only what the second
        // reader logged.
        const bool found = log.open(QIODevice::ReadOnly) && log.readAll().contains("Error 6 (Overflow)");
        log.close();
        QFile::remove(ErrorLogFile());
        return found;
    }

private slots:
    void initTestCase()
    {
        // The title and the settings path are set once, before any test reads or writes Options().
        // writeSetting and init both depend on SettingsFile() pointing into the program folder.
        Options().setAppTitle(MakeAppTitle());
        Options().setSettingsFile(ProgramFolder() + "/Settings.ini");
    }
    void init()
    {
        // No row may inherit a key or a log entry from the row before it.
        QFile::remove(Options().SettingsFile());
        QFile::remove(ErrorLogFile());
    }
    // An interval of 0 leaves the poll timer stopped (see pollTimerTakesTheInterval), so no later
    // test finds it running.
    void cleanup() { PollTimer()->setInterval(0); }

    void scanIntervalReaders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("interval");
        // Each reader floors the interval at 200. A missing, zero, negative or non-numeric text
        // falls back to 200, and 200 itself is kept.
        QTest::newRow("missing") << "" << 200;
        QTest::newRow("zero") << "0" << 200;
        QTest::newRow("below") << "199" << 200;
        QTest::newRow("at 200") << "200" << 200;
        QTest::newRow("plain") << "1234" << 1234;
        QTest::newRow("negative") << "-500" << 200;
        // Only the leading number is read, so "300 ms" gives 300.
        QTest::newRow("leading number") << "300 ms" << 300;
        // Halves round to even: 250.5 becomes 250, not 251.
        QTest::newRow("half to even") << "250.5" << 250;
        QTest::newRow("beyond 16 bits") << "100000" << 200;
        QTest::newRow("below 16 bits") << "-40000" << 200;
        QTest::newRow("lowest 16-bit value") << "-32768" << 200;
        // -32768.5 rounds to the even -32768, which fits 16 bits and logs no overflow. It is still
        // below the floor, so the result is 200.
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
        // The text reader and the settings-file reader must agree on both the value and the log.
        // Each errorLogHasOverflow call empties the log for the next check.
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
        // Only a leading 1 turns the option on: "2" and "yes" are off, while "1 yes" is on.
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

    void scanIntervalFloor_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("held");
        QTest::newRow("zero") << 0 << 200;
        QTest::newRow("just below") << 199 << 200;
        QTest::newRow("at the floor") << 200 << 200;
        QTest::newRow("negative") << -1 << 200;
        QTest::newRow("lowest") << -32768 << 200;
        QTest::newRow("above") << 1000 << 1000;
        QTest::newRow("highest") << 32767 << 32767;
    }
    void scanIntervalFloor()
    {
        QFETCH(int, given);
        QFETCH(int, held);
        ProgramOptions options;
        // A new object holds 0 until it reads or is given an interval; the 200 floor is applied
        // only by the setter and the readers.
        QCOMPARE(int(options.ScanInterval()), 0); // not read yet
        // The setter clamps values below 200 up to 200, negatives included, and keeps anything
        // from 200 to 32767 as given.
        options.setScanInterval(qint16(given));
        QCOMPARE(int(options.ScanInterval()), held);
    }

    // What the Options window hands over is written to Settings.ini and comes back through the
    // readers the program starts with.
    void savedOptionsReadBack_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("loadOpt");
        QTest::addColumn<QString>("constFile");
        QTest::addColumn<QString>("intervalText");
        QTest::addColumn<int>("interval");
        QTest::newRow("all set") << true << 2 << "/w s/fixed plant.qvw"
                                 << "1000" << 1000;
        // "150" is written to the file exactly as typed, while the object and any later reader
        // hold the floored value 200.
        QTest::newRow("below the floor is kept as typed") << false << 1 << ""
                                                          << "150" << 200;
        QTest::newRow("empty interval") << false << 0 << "/a.qvw"
                                        << "" << 200;
        QTest::newRow("highest interval") << true << 0 << ""
                                          << "32767" << 32767;
    }
    void savedOptionsReadBack()
    {
        QFETCH(bool, force);
        QFETCH(int, loadOpt);
        QFETCH(QString, constFile);
        QFETCH(QString, intervalText);
        QFETCH(int, interval);

        ProgramOptions saved;
        saved.setLoadOPT(quint8(loadOpt));
        // saveOptions updates the object and writes four keys. LoadOPT is not an argument here; it
        // is taken from the earlier setLoadOPT.
        saved.saveOptions(force, constFile, intervalText);
        QCOMPARE(saved.ForceConnect(), force);
        QCOMPARE(int(saved.ScanInterval()), interval);
        QCOMPARE(ReadIniString(OptionsSection, "ForceConnect"), QString(force ? "1" : "0"));
        QCOMPARE(ReadIniString(OptionsSection, "LoadOPT"), QString::number(loadOpt));
        QCOMPARE(ReadIniString(OptionsSection, "LoadCONSTFILE"), constFile);
        // The file keeps the interval text verbatim, including an empty text, not the clamped
        // number.
        QCOMPARE(ReadIniString(OptionsSection, "ScanInterval"), intervalText);

        ProgramOptions read;
        // Starting from the opposite value proves that readConnectionOptions really overwrote
        // ForceConnect from the file.
        read.setForceConnect(!force);
        // Two separate reads are needed. By the checks below, readConnectionOptions sets
        // ForceConnect and ScanInterval, and readLoadOption sets LoadOPT.
        read.readConnectionOptions();
        read.readLoadOption();
        QCOMPARE(read.ForceConnect(), force);
        QCOMPARE(int(read.ScanInterval()), interval);
        QCOMPARE(int(read.LoadOPT()), loadOpt);
    }

    void loadOptionReader_data()
    {
        QTest::addColumn<QString>("text"); // null: no options file
        QTest::addColumn<int>("choice");
        QTest::newRow("no options file") << QString() << 0;
        QTest::newRow("fixed file") << "2" << 2;
        // A choice with no known meaning, such as 7, is kept as read. Text, negative numbers and
        // values beyond a byte all give 0, and 2.5 rounds to the even 2.
        QTest::newRow("unknown choice kept") << "7" << 7;
        QTest::newRow("half to even") << "2.5" << 2;
        QTest::newRow("letters") << "last" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("beyond a byte") << "256" << 0;
    }
    void loadOptionReader()
    {
        QFETCH(QString, text);
        QFETCH(int, choice);
        writeSetting("LoadOPT", text);
        ProgramOptions options;
        // Presetting 9 shows the reader replaces the value in every row, even when the result is
        // the 0 fallback.
        options.setLoadOPT(9);
        options.readLoadOption();
        QCOMPARE(int(options.LoadOPT()), choice);
    }

    void pollTimerTakesTheInterval()
    {
        // The timer is enabled first. ApplyPollInterval(750) then leaves it enabled and running at
        // 750, and an interval of 0 stops it.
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
