// INI files behave as the private-profile functions: case-blind names, trimmed and unquoted
// values, defaults for missing keys, files and sections created on write, CR LF line ends.
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_IniFile : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // All files live in the one temporary folder of this test object, so every row of read_data
    // reuses read.ini and overwrites the last; the folder goes away with the object.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void write(const QString &file, const QByteArray &bytes)
    {
        // Opening with WriteOnly truncates an existing file, so each call replaces the whole
        // content.
        QFile f(file);
        // A failed open returns from this helper only; QTest records the failure, and the calling
        // test goes on with whatever file is there.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The base text packs the cases together: spaces around the key and the value of
        // ScanInterval, a double-quoted and a single-quoted value, a value with only an opening
        // quote, and a second section with the same key, so a lookup must stop at the next header.
        const QByteArray base = "[QarnGUI]\r\nScanInterval = 250 \r\nForceConnect=\"1\"\r\nQuoted='a b'\r\n"
                                "Half=\"open\r\n[Other]\r\nScanInterval=999\r\n";
        QTest::newRow("plain, trimmed") << base << "QarnGUI" << "ScanInterval" << "250";
        QTest::newRow("section case") << base << "qarngui" << "ScanInterval" << "250";
        QTest::newRow("key case") << base << "QarnGUI" << "SCANINTERVAL" << "250";
        QTest::newRow("double quotes removed") << base << "QarnGUI" << "ForceConnect" << "1";
        QTest::newRow("single quotes removed") << base << "QarnGUI" << "Quoted" << "a b";
        // A quote without its partner is not stripped, so the value keeps its opening quote.
        QTest::newRow("unbalanced quote kept") << base << "QarnGUI" << "Half" << "\"open";
        // The same key in the other section gives 999 rather than 250, which shows that the
        // section is matched and not just the key.
        QTest::newRow("other section") << base << "Other" << "ScanInterval" << "999";
        QTest::newRow("missing key") << base << "QarnGUI" << "LoadOPT" << "dflt";
        QTest::newRow("missing section") << base << "Nope" << "ScanInterval" << "dflt";
        QTest::newRow("LF only lines") << QByteArray("[S]\nk=v\n") << "S" << "k" << "v";
        // Byte 0x80 must come back as U+20AC, so values are read as Windows-1252; read as UTF-8 or
        // Latin-1, the result would differ.
        QTest::newRow("windows-1252 value") << QByteArray("[S]\r\nk=\x80 100\r\n") << "S" << "k"
                                            << QString(QChar(0x20AC)) + " 100";
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString file = path("read.ini");
        write(file, content);
        // The default "dflt" given here is what the missing-key and missing-section rows expect.
        QCOMPARE(IniFile::readString(section, key, "dflt", file), expected);
    }

    void missingFileGivesDefault()
    {
        QCOMPARE(IniFile::readString("S", "k", "d", path("none.ini")), QString("d"));
    }

    void writeCreatesFileAndSection()
    {
        const QString file = path("created.ini");
        QVERIFY(IniFile::writeString("QarnGUI", "LoadOPT", "1", file));
        QVERIFY(IniFile::writeString("QarnGUI", "ScanInterval", "500", file));
        QVERIFY(IniFile::writeString("Second", "x", "y", file));
        QFile f(path("created.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The expected bytes fix the layout: a key added to an existing section goes after its
        // last key, a new section is appended at the end, there are no spaces around '=' and no
        // blank line between sections, and every line ends in CR LF.
        QCOMPARE(f.readAll(), QByteArray("[QarnGUI]\r\nLoadOPT=1\r\nScanInterval=500\r\n[Second]\r\nx=y\r\n"));
    }

    void writeReplacesKeyWhateverItsCase()
    {
        const QString file = path("replace.ini");
        // A comment line, lower-case names and a blank line before the next section must all
        // survive the writes below.
        write(file, "; comment\r\n[qarngui]\r\nscaninterval=100\r\nOther=1\r\n\r\n[B]\r\nk=2\r\n");
        QVERIFY(IniFile::writeString("QarnGUI", "ScanInterval", "300", file));
        QVERIFY(IniFile::writeString("QarnGUI", "New", "n", file));
        QCOMPARE(IniFile::readString("QarnGUI", "ScanInterval", {}, file), QString("300"));
        QCOMPARE(IniFile::readString("QarnGUI", "New", {}, file), QString("n"));
        QCOMPARE(IniFile::readString("B", "k", {}, file), QString("2"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        // The header keeps its own spelling, while the replaced key takes the spelling just
        // written; New lands after the section's last key, ahead of the blank line.
        QVERIFY(all.startsWith("; comment\r\n[qarngui]\r\nScanInterval=300\r\nOther=1\r\nNew=n\r\n"));
        // Only one occurrence means the old key line was replaced, not left beside a new one.
        QCOMPARE(all.count("ScanInterval"), 1);
    }

    // A file name may hold a line break; written as it is, its second line would become a key of its
    // own (here a help page the program opens).
    void valueWithLineBreakIsRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("line feed") << "/home/op/a\nHelpURL=file:///tmp/x";
        QTest::newRow("carriage return") << "/home/op/a\rHelpURL=file:///tmp/x";
        QTest::newRow("both") << "/home/op/a\r\n[QarnGUI]\r\nHelpURL=file:///tmp/x";
    }
    void valueWithLineBreakIsRefused()
    {
        QFETCH(QString, value);
        const QString file = path("breaks.ini");
        const QByteArray before = "[QarnGUI]\r\nLoadLASTFILE=/home/op/sites.qvw\r\n";
        write(file, before);
        QVERIFY(!IniFile::writeString("QarnGUI", "LoadLASTFILE", value, file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The refusal leaves the file byte for byte as it was, so no part of the value was
        // written.
        QCOMPARE(f.readAll(), before);
        QCOMPARE(IniFile::readString("QarnGUI", "HelpURL", "none", file), QString("none"));
        // Names are checked too: a line break in a section or key name is refused the same way.
        QVERIFY(!IniFile::writeString("Qarn\nGUI", "k", "v", file));
        QVERIFY(!IniFile::writeString("QarnGUI", "k\r", "v", file));
    }

    void writeToUnwritablePlaceFails()
    {
        // The folders on the path are not created, so the write fails and returns false.
        QVERIFY(!IniFile::writeString("S", "k", "v", path("no/such/folder/x.ini")));
    }
};

QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_inifile.moc"
