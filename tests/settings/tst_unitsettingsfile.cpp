// The settings export file without the window: its keys and the controls they stand for, the 83
// lines written byte for byte, the same file read back, a damaged file refused line by line (the
// rest still taken), files that end early, other line ends, and files that cannot be written or
// read.
#include "../core/CoreTestSupport.h"
#include "FileSave.h"
#include "UnitSettingsFile.h"

namespace {
// The contents of the golden file data/exported-settings.txt.
UnitSettingsFile::Contents golden()
{
    // Setting values map by position onto SettingKeys() and label texts onto LabelKeys(), so both
    // lists must keep the key order; the 37 settings and 26 labels match the sizes keysAndControls
    // checks.
    UnitSettingsFile::Contents c;
    const QStringList settings{"10",    "11",   "12", "13",  "90",  "91", "92",  "93",  "5",   "6",
                               "7",     "8",    "0",  "1",   "2",   "3",  "250", "251", "252", "253",
                               "20",    "21",   "22", "23",  "2",   "3",  "4",   "5",   "1.8", "2",
                               "0.125", "-3.5", "on", "192", "168", "1",  "20"};
    const QStringList labels{"Tank Farm", "Inlet",  "Outlet", "Température", "Level",  "Pump",    "Fan",
                             "Siren",     "Valve",  "Heater", "Relay 6",     "Low 1",  "Low 2",   "Low 3",
                             "Low 4",     "High 1", "High 2", "High 3",      "High 4", "Service", "Beacon",
                             "Door",      "Gate",   "V",      "bar",         "°C"};
    for (int i = 0; i < settings.size(); ++i)
        c.values.insert(UnitSettingsFile::SettingKeys()[i], settings[i]);
    for (int i = 0; i < labels.size(); ++i)
        c.values.insert(UnitSettingsFile::LabelKeys()[i], labels[i]);
    c.sequences = {"AEAf@@@@@@@", "`V}RW|[N{\\@", "[K@]@@^@@@@", "@@@@@@@@@@@", "@@@@@@@@@@@",
                   "@@@@@@@@@@@", "@@@@@@@@@@@",  "@@@@@@@@@@@", "@@@@@@@@@@@"};
    c.labels = {"Mains Fail", "Alarm 2", "Alarm 3", "Alarm 4", "Alarm 5",
                "Alarm 6",    "Alarm 7", "Alarm 8", "Alarm 9"};
    return c;
}

QByteArray goldenBytes()
{
    QFile f(QStringLiteral(QARN_TEST_DATA "/exported-settings.txt"));
    // An unreadable golden file gives empty bytes, so every comparison against it fails instead of
    // the test stopping at the open.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> goldenLines()
{
    // The golden file ends each line with CR LF, so splitting on LF leaves one empty piece after
    // the final LF and a CR at the end of each line.
    QList<QByteArray> lines = goldenBytes().split('\n');
    lines.removeLast(); // after the last line end
    for (QByteArray &l : lines)
        l.chop(1); // CR
    return lines;
}

QByteArray joined(const QList<QByteArray> &lines)
{
    // Every line, the last one included, gets CR LF, so a list from goldenLines() comes back byte
    // for byte as the golden file.
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

// Every key of the contents, with the value the golden file gives it, except the ones named.
void compareValues(const UnitSettingsFile::Imported &in, const QStringList &missing = {})
{
    const UnitSettingsFile::Contents g = golden();
    for (const QString &key : UnitSettingsFile::SettingKeys() + UnitSettingsFile::LabelKeys()) {
        // A key named as missing must be absent, not merely empty; any other key must hold the
        // golden value.
        if (missing.contains(key))
            QVERIFY2(!in.values.contains(key), qPrintable(key));
        else
            QCOMPARE(in.values.value(key), g.values.value(key));
    }
}
} // namespace

class tst_UnitSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void keysAndControls_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("line"); // 1-based line of the file
        QTest::addColumn<QString>("control");
        QTest::newRow("lower limit 1") << "seta0" << 1 << "txtLowerSet(0)";
        QTest::newRow("upper limit 4") << "setb3" << 8 << "txtUpperSet(3)";
        QTest::newRow("lower ON delay") << "setc0" << 9 << "txtLowerONAlarmDet(0)";
        QTest::newRow("lower OFF delay") << "setd1" << 14 << "txtLowerOFFAlarmDet(1)";
        QTest::newRow("upper ON delay") << "sete2" << 19 << "txtUpperONAlarmDet(2)";
        QTest::newRow("upper OFF delay") << "setf3" << 24 << "txtUpperOFFAlarmDet(3)";
        QTest::newRow("external ON delay") << "setg0" << 25 << "txtExtONAlarmDet(0)";
        QTest::newRow("external OFF delay") << "seth1" << 28 << "txtExtOFFAlarmDet(1)";
        QTest::newRow("scalar 1") << "seti0" << 29 << "txtScalar(0)";
        QTest::newRow("static flag") << "sets" << 33 << "chkStatIP";
        QTest::newRow("first octet") << "sets1" << 34 << "txtStatIP(0)";
        QTest::newRow("last octet") << "sets4" << 37 << "txtStatIP(3)";
        QTest::newRow("unit name") << "lbll0" << 39 << "txtLblL(0)";
        QTest::newRow("relay 1") << "lblr0" << 44 << "txtLblR(0)";
        QTest::newRow("lower name 4") << "lblm3" << 53 << "txtLblM(3)";
        QTest::newRow("upper name 1") << "lbln0" << 54 << "txtLblN(0)";
        QTest::newRow("external input 2") << "lblo3" << 61 << "txtLblO(3)";
        QTest::newRow("unit of channel 3") << "lblp2" << 64 << "txtLblP(2)";
    }
    void keysAndControls()
    {
        QFETCH(QString, key);
        QFETCH(int, line);
        QFETCH(QString, control);
        QCOMPARE(UnitSettingsFile::SettingKeys().size(), 37);
        QCOMPARE(UnitSettingsFile::LabelKeys().size(), 26);
        const QStringList order =
            UnitSettingsFile::SettingKeys() + QStringList{"LBLS"} + UnitSettingsFile::LabelKeys();
        QCOMPARE(order.indexOf(key) + 1, line);
        QCOMPARE(UnitSettingsFile::ControlName(key), control);
    }

    void proposedFile()
    {
        // The colon of host:port becomes an underscore in the name, and the file is proposed in
        // the program folder.
        QCOMPARE(UnitSettingsFile::ProposedFile(QStringLiteral("127.0.0.1:8080")),
                 ProgramFolder() + QStringLiteral("/127.0.0.1_8080 Exported Settings.txt"));
    }

    void writesTheGoldenFile()
    {
        const QByteArray bytes = UnitSettingsFile::Write(golden());
        QCOMPARE(bytes, goldenBytes());
        // The golden contents take exactly LineCount line ends.
        QCOMPARE(bytes.count("\r\n"), UnitSettingsFile::LineCount);
        // A line break in a value would shift every later line.
        UnitSettingsFile::Contents c = golden();
        c.values[QStringLiteral("lbll0")] = QStringLiteral("Tank\r\nFarm");
        c.labels[8] = QStringLiteral("Alarm\n9");
        // Whatever Write does with CR or LF inside a unit label or an alarm label, the count of CR
        // LF pairs must stay LineCount.
        QCOMPARE(UnitSettingsFile::Write(c).count("\r\n"), UnitSettingsFile::LineCount);
    }

    void readsTheGoldenFileBack()
    {
        const UnitSettingsFile::Imported in = UnitSettingsFile::Read(goldenBytes());
        QCOMPARE(in.refused, QStringList());
        compareValues(in);
        const UnitSettingsFile::Contents g = golden();
        for (int i = 0; i < 9; ++i) {
            // value_or turns a missing entry into "none", so a failure shows up as a mismatch with
            // the golden text.
            QCOMPARE(in.sequences[i].value_or(QStringLiteral("none")), g.sequences[i]);
            QCOMPARE(in.labels[i].value_or(QStringLiteral("none")), g.labels[i]);
        }
        // Writing the values that were read, together with the golden alarms, must give the golden
        // bytes again, so reading loses nothing from the values.
        QCOMPARE(UnitSettingsFile::Write({in.values, g.sequences, g.labels}), goldenBytes());
    }

    void damagedLinesAreRefused_data()
    {
        QTest::addColumn<int>("line"); // 1-based
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("missingKeys");
        QTest::addColumn<int>("missingSequence"); // 0-8, or -1
        QTest::addColumn<int>("missingLabel");
        // A value line counts only with its own key; the line is used up all the same.
        QTest::newRow("wrong index") << 1 << QByteArray("seta1<%%>77") << "Line 1: does not hold seta0<%%>"
                                     << QStringList{"seta0"} << -1 << -1;
        // Keys are matched with their case, so "SETS" does not count for sets.
        QTest::newRow("key in other case")
            << 33 << QByteArray("SETS<%%>on") << "Line 33: does not hold sets<%%>" << QStringList{"sets"}
            << -1 << -1;
        QTest::newRow("sequence of 10")
            << 67 << QByteArray("AEAf@@@@@@") << "Line 67: alarm sequence #2 not 11 characters"
            << QStringList() << 1 << -1;
        QTest::newRow("sequence of 12")
            << 66 << QByteArray("AEAf@@@@@@@@") << "Line 66: alarm sequence #1 not 11 characters"
            << QStringList() << 0 << -1;
        QTest::newRow("event beyond the list")
            << 68 << QByteArray("aEAf@@@@@@@") << "Line 68: alarm sequence #3 no event of the list"
            << QStringList() << 2 << -1;
        QTest::newRow("action beyond the list")
            << 69 << QByteArray("@X@@@@@@@@@") << "Line 69: alarm sequence #4 action 1 not of the list"
            << QStringList() << 3 << -1;
        QTest::newRow("pause 3801") << 70 << QByteArray("@@}S@@@@@@@")
                                    << "Line 70: alarm sequence #5 pause 1 outside 0 to 3800" << QStringList()
                                    << 4 << -1;
        QTest::newRow("negative pause")
            << 71 << QByteArray("@@>@@@@@@@@") << "Line 71: alarm sequence #6 pause 1 outside 0 to 3800"
            << QStringList() << 5 << -1;
        QTest::newRow("holds ?") << 72 << QByteArray("@@??@@@@@@@")
                                 << "Line 72: alarm sequence #7 pause 1 outside 0 to 3800" << QStringList()
                                 << 6 << -1;
        QTest::newRow("not ended by @")
            << 74 << QByteArray("AEAf@@@@@@A") << "Line 74: alarm sequence #9 not ended by @" << QStringList()
            << 8 << -1;
        QTest::newRow("label of 15") << 75 << QByteArray("Mains Failure 1")
                                     << "Line 75: alarm label #1 longer than 14 characters" << QStringList()
                                     << -1 << 0;
        QTest::newRow("label with &")
            << 83 << QByteArray("A&B") << "Line 83: alarm label #9 holds &, =, # or ?" << QStringList() << -1
            << 8;
    }
    void damagedLinesAreRefused()
    {
        QFETCH(int, line);
        QFETCH(QByteArray, text);
        QFETCH(QString, refused);
        QFETCH(QStringList, missingKeys);
        QFETCH(int, missingSequence);
        QFETCH(int, missingLabel);
        QList<QByteArray> lines = goldenLines();
        // One line is replaced by damaged text while every other line keeps its golden content.
        lines[line - 1] = text;
        const UnitSettingsFile::Imported in = UnitSettingsFile::Read(joined(lines));
        // Exactly one refusal is expected, the line of the damaged text.
        QCOMPARE(in.refused, QStringList{refused});
        // Everything else is taken.
        compareValues(in, missingKeys);
        const UnitSettingsFile::Contents g = golden();
        for (int i = 0; i < 9; ++i) {
            // Only the entry of the damaged line may be missing, and each entry that is present
            // must equal its golden text.
            QCOMPARE(in.sequences[i].has_value(), i != missingSequence);
            QCOMPARE(in.labels[i].has_value(), i != missingLabel);
            if (in.sequences[i])
                QCOMPARE(*in.sequences[i], g.sequences[i]);
            if (in.labels[i])
                QCOMPARE(*in.labels[i], g.labels[i]);
        }
    }

    void valueIsTheLineWithoutItsKey()
    {
        QList<QByteArray> lines = goldenLines();
        // Every occurrence of "seta0<%%>" is removed wherever it stands, leaving "x 42", not just
        // the text after the first one.
        lines[0] = "x seta0<%%>4seta0<%%>2";
        lines[32] = "sets<%%>On";
        const UnitSettingsFile::Imported in = UnitSettingsFile::Read(joined(lines));
        QCOMPARE(in.values.value(QStringLiteral("seta0")), QStringLiteral("x 42"));
        // Taking the key out must not leave the key behind: what is read writes and reads back
        // the same.
        lines[0] = "seta0seta0<%%><%%>10";
        // Removing "seta1<%%>" once leaves "seta1<%%><%%>11", and removing it again leaves
        // "<%%>11", which holds no further key tag.
        lines[1] = "sseta1<%%>eta1<%%><%%>11";
        const UnitSettingsFile::Imported twice = UnitSettingsFile::Read(joined(lines));
        QCOMPARE(twice.values.value(QStringLiteral("seta0")), QStringLiteral("10"));
        QCOMPARE(twice.values.value(QStringLiteral("seta1")), QStringLiteral("<%%>11"));
        UnitSettingsFile::Contents back = golden();
        back.values = twice.values;
        // Write puts the key back before "<%%>11", and reading that line takes the key off once,
        // so the values come back unchanged.
        const UnitSettingsFile::Imported again = UnitSettingsFile::Read(UnitSettingsFile::Write(back));
        QCOMPARE(again.values, twice.values);
        // StaticOn ignores case but does not trim, so " on" with a leading space counts as off.
        QVERIFY(UnitSettingsFile::StaticOn(in.values.value(QStringLiteral("sets"))));
        for (const char *v : {"on", "ON", "oN"})
            QVERIFY(UnitSettingsFile::StaticOn(QString::fromLatin1(v)));
        for (const char *v : {"off", "x", "", " on"})
            QVERIFY(!UnitSettingsFile::StaticOn(QString::fromLatin1(v)));
    }

    // Nested keys come out as taking every occurrence out until none is left does, also on the
    // longest line a file may hold.
    void nestedKeysComeOut_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");
        // 113 keys followed by 113 separators make a line of 9 × 113 = 1017 characters, within the
        // 1024 limit; removing the innermost pair each time leaves nothing.
        QTest::newRow("nested deep") << QByteArray("seta0").repeated(113) + QByteArray("<%%>").repeated(113)
                                     << "";
        QTest::newRow("nested with text between")
            << QByteArray("aseta0bseta0seta0<%%><%%>c<%%>d") << "aseta0bc<%%>d";
        // The inner tag splits "<%" from "%>"; once it is removed, the two halves join into a new
        // tag, which is removed as well.
        QTest::newRow("separator halves") << QByteArray("seta0<%seta0<%%>%>9") << "9";
        // Only seta0's own tag is removed, so seta1's tag stays part of the value.
        QTest::newRow("another key's tag stays") << QByteArray("seta0<%%>seta1<%%>") << "seta1<%%>";
    }
    void nestedKeysComeOut()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        QList<QByteArray> lines = goldenLines();
        lines[0] = line;
        QCOMPARE(UnitSettingsFile::Read(joined(lines)).values.value(QStringLiteral("seta0")), value);
    }

    // A file beyond the size or line limits is refused before it is read, naming the file.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty: read
        const QList<QByteArray> lines = goldenLines();
        // The 9-character key tag plus 1015 digits make a line of exactly 1024 characters, which
        // is still accepted.
        const QByteArray atLimit = "seta0<%%>" + QByteArray(1024 - 9, '7');
        QList<QByteArray> longest = lines;
        longest[0] = atLimit;
        QTest::newRow("a line of 1024 characters") << joined(longest) << "";
        longest[0] = atLimit + '7';
        QTest::newRow("a line of 1025 characters")
            << joined(longest) << "line 1 is longer than 1024 characters";
        longest[0] = lines[0];
        longest[40] = QByteArray(2000, 'x');
        QTest::newRow("a long line further down, CR only")
            << joined(longest).replace("\r\n", "\r") << "line 41 is longer than 1024 characters";
        // The golden lines are followed by 70 padding lines of 1002 bytes each, so a cut at 65536
        // bytes falls inside the padding, after all 83 real lines.
        const QByteArray padded = joined(lines) + QByteArray(1000, 'p').append("\r\n").repeated(70);
        QTest::newRow("64 KB") << padded.left(64 * 1024) << "";
        QTest::newRow("a byte over 64 KB") << padded.left(64 * 1024 + 1) << "it is larger than 64 KB";
        QTest::newRow("300 KB") << padded.repeated(5) << "it is larger than 64 KB";
    }
    void limits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("crafted.txt"));
        QFile f(path);
        // The bytes go through a real file, so Import runs its size and line checks on what it
        // reads from disk.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        QString error;
        const auto in = UnitSettingsFile::Import(path, &error);
        // LimitRefusal on the raw bytes must give the same reason that Import puts after the path
        // and " is no settings file: ".
        QCOMPARE(UnitSettingsFile::LimitRefusal(bytes), refusal);
        if (refusal.isEmpty()) {
            QVERIFY(in);
            // An accepted file yields all 63 values, 37 settings and 26 labels, even with padding
            // after the real lines.
            QCOMPARE(in->values.size(),
                     UnitSettingsFile::SettingKeys().size() + UnitSettingsFile::LabelKeys().size());
        } else {
            QVERIFY(!in);
            QCOMPARE(error, path + QStringLiteral(" is no settings file: ") + refusal);
        }
    }

    void sectionsMustStandAlone()
    {
        // Without "LBLS" no label line is read, and the line after it must be "ALARMS".
        QList<QByteArray> lines = goldenLines();
        // A trailing space makes the line fail the "LBLS" check, which is an exact match.
        lines[37] = "LBLS ";
        UnitSettingsFile::Imported in = UnitSettingsFile::Read(joined(lines));
        QCOMPARE(in.refused, (QStringList{"Line 38: not LBLS, so the labels were not read",
                                          "Line 39: not ALARMS, so the alarms were not read"}));
        compareValues(in, UnitSettingsFile::LabelKeys());
        for (int i = 0; i < 9; ++i)
            QVERIFY(!in.sequences[i] && !in.labels[i]);

        // A file without its label section: the "ALARMS" line is used up by the "LBLS" check.
        lines = goldenLines();
        lines.remove(37, 27);
        QCOMPARE(lines[37], QByteArray("ALARMS"));
        in = UnitSettingsFile::Read(joined(lines));
        // Two refusals are expected, and no alarm sequence or alarm label is read.
        QCOMPARE(in.refused.size(), 2);
        for (int i = 0; i < 9; ++i)
            QVERIFY(!in.sequences[i] && !in.labels[i]);
    }

    void fileEndingEarly_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("sequences");
        QTest::addColumn<int>("labels");
        QTest::newRow("empty") << 0 << 0 << 0 << 0;
        QTest::newRow("settings only") << 37 << 37 << 0 << 0;
        QTest::newRow("up to LBLS") << 38 << 37 << 0 << 0;
        QTest::newRow("within the labels") << 50 << 49 << 0 << 0;
        QTest::newRow("within the sequences") << 70 << 63 << 5 << 0;
        QTest::newRow("within the alarm labels") << 80 << 63 << 9 << 6;
    }
    void fileEndingEarly()
    {
        QFETCH(int, lines);
        QFETCH(int, values);
        QFETCH(int, sequences);
        QFETCH(int, labels);
        // Zero lines join into empty bytes, which makes the "empty" row.
        const UnitSettingsFile::Imported in = UnitSettingsFile::Read(joined(goldenLines().mid(0, lines)));
        QCOMPARE(in.refused, QStringList());
        QCOMPARE(int(in.values.size()), values);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(in.sequences[i].has_value(), i < sequences);
            QCOMPARE(in.labels[i].has_value(), i < labels);
        }
    }

    void otherLineEnds_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
    }
    void otherLineEnds()
    {
        QFETCH(QByteArray, end);
        QByteArray bytes = goldenBytes();
        bytes.replace("\r\n", end);
        // Dropping the final line end checks that a last line with no end still counts, here the
        // ninth alarm label.
        bytes.chop(end.size()); // a last line without its end is still a line
        const UnitSettingsFile::Imported in = UnitSettingsFile::Read(bytes);
        QCOMPARE(in.refused, QStringList());
        compareValues(in);
        QCOMPARE(in.labels[8].value_or(QStringLiteral("none")), QStringLiteral("Alarm 9"));
    }

    void saveAndLoad()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/settings.txt");
        QString error;
        // Save must write exactly the bytes of the golden file.
        QVERIFY(UnitSettingsFile::Save(path, golden(), &error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), goldenBytes());
        f.close();
        const auto in = UnitSettingsFile::Import(path, &error);
        QVERIFY(in && in->refused.isEmpty());
        compareValues(*in);

        QVERIFY(
            !UnitSettingsFile::Save(dir.path() + QStringLiteral("/no/such/folder.txt"), golden(), &error));
        QVERIFY(!error.isEmpty());
        // A save that fails at its end leaves the earlier export as it was.
        FileSave::setFaultForTests([](const QString &) { return QStringLiteral("No space left on device"); });
        UnitSettingsFile::Contents changed = golden();
        changed.values.insert(QStringLiteral("seta0"), QStringLiteral("99"));
        QVERIFY(!UnitSettingsFile::Save(path, changed, &error));
        FileSave::setFaultForTests({});
        QCOMPARE(error, QStringLiteral("No space left on device"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file still holds the earlier golden export, not the changed seta0 value.
        QCOMPARE(f.readAll(), goldenBytes());
        f.close();
        error.clear();
        // Importing a file that does not exist returns no contents and sets an error text.
        QVERIFY(!UnitSettingsFile::Import(dir.path() + QStringLiteral("/missing.txt"), &error));
        QVERIFY(!error.isEmpty());
    }
};

QARN_CORE_TEST_MAIN(tst_UnitSettingsFile)
#include "tst_unitsettingsfile.moc"
