// File, path and INI helpers: both separators, safe names, free names and INI defaults (the form
// helpers are tested in tests/ui/tst_formhelpers).
#include "ProgramOptions.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class tst_Helpers : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // Holds the files that the slots touch and Settings.ini. It is shared by every slot and never
    // emptied between them, so each slot uses names no other slot creates.
    QTemporaryDir m_dir;

    // Makes an empty file in m_dir by opening it write-only; the QFile closes when it leaves
    // scope. A failed QVERIFY here returns only from touch, and the calling slot goes on with its
    // next check.
    void touch(const QString &name)
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    // Points the XDG data and config homes into m_home before any helper reads them, so the
    // program's per-user folders land in a temporary folder. The settings file is set here because
    // WriteIniString and ReadIniString take no file, and iniDefaultsToSettingsFile expects them to
    // reach this one.
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        Options().setSettingsFile(m_dir.filePath("Settings.ini"));
    }

    // Each row gives the name, base, extension and folder that are expected for one path. In
    // "a/b\\c.d" the last separator is the backslash, so the folder is "a/b\\" with its separator,
    // and "c.d" splits at its dot. "/d/a." keeps the dot in the name but gives base "a" and no
    // extension, and "/x.y/file" shows that a dot in the folder is no extension.
    void pathParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("folder");
        QTest::newRow("backslashes") << "C:\\logs\\site.log.html"
                                     << "site.log.html"
                                     << "site.log"
                                     << "html"
                                     << "C:\\logs\\";
        QTest::newRow("slashes") << "/home/u/data/file"
                                 << "file"
                                 << "file"
                                 << ""
                                 << "/home/u/data/";
        QTest::newRow("bare name") << "name.txt"
                                   << "name.txt"
                                   << "name"
                                   << "txt"
                                   << "";
        QTest::newRow("backslash wins over slash") << "a/b\\c.d"
                                                   << "c.d"
                                                   << "c"
                                                   << "d"
                                                   << "a/b\\";
        QTest::newRow("dot in folder only") << "/x.y/file"
                                            << "file"
                                            << "file"
                                            << ""
                                            << "/x.y/";
        QTest::newRow("trailing dot") << "/d/a."
                                      << "a."
                                      << "a"
                                      << ""
                                      << "/d/";
    }
    void pathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(QString, ext);
        QFETCH(QString, folder);
        QCOMPARE(GetFileNamePart(path, 0), name);
        QCOMPARE(GetFileNamePart(path, 1), base);
        QCOMPARE(GetFileNamePart(path, 2), ext);
        // Part 7 is none of 0, 1 or 2, yet it gives the whole name, as part 0 does.
        QCOMPARE(GetFileNamePart(path, 7), name);
        QCOMPARE(GetFolderPart(path), folder);
    }

    // Only the text after the last separator is changed; the folder keeps its colons, as the unix
    // row shows. In the "all nine" row, mid(2) drops "a/", which leaves "x/\\:*?\"<>|b". The
    // backslash then ends the folder "x/\\", so seven characters follow it and become seven
    // underscores before "b".
    void makeSafeFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("site key") << "10.0.0.5:80"
                                  << "10.0.0.5_80";
        QTest::newRow("folder untouched") << "C:\\data\\a:b"
                                          << "C:\\data\\a_b";
        QTest::newRow("unix folder untouched") << "/tmp/a:b/c*d?.html"
                                               << "/tmp/a:b/c_d_.html";
        QTest::newRow("all nine") << "x/" + QString("a/\\:*?\"<>|b").mid(2) << "x/\\_______b";
        QTest::newRow("plain") << "/tmp/ok name.txt"
                               << "/tmp/ok name.txt";
    }
    void makeSafeFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(MakeSafeFileName(path), expected);
    }

    // A free path comes back as it is. Otherwise " (n)" goes before the extension, using the
    // lowest n that is free. With a.txt and "a (1).txt" present, the answer is "a (2).txt", or
    // only that name when the second argument is true. A name without an extension gets " (1)"
    // appended.
    void nextAvailFile()
    {
        const QString folder = m_dir.path() + "/";
        QCOMPARE(GetNextAvailFile(folder + "a.txt"), folder + "a.txt");
        touch("a.txt");
        touch("a (1).txt");
        QCOMPARE(GetNextAvailFile(folder + "a.txt"), folder + "a (2).txt");
        QCOMPARE(GetNextAvailFile(folder + "a.txt", true), QString("a (2).txt"));
        touch("a");
        QCOMPARE(GetNextAvailFile(folder + "a"), folder + "a (1)");
    }

    // With z.log and "z (1).log" up to "z (997).log" all present, no name is free and the result
    // is empty. Freeing "z (997).log" makes it the answer, which shows the count reaches 997.
    void nextAvailFileAllTakenGivesEmpty()
    {
        QTemporaryDir dir;
        QFile(dir.filePath("z.log")).open(QIODevice::WriteOnly);
        for (int i = 1; i <= 997; ++i)
            QFile(dir.filePath(QString("z (%1).log").arg(i))).open(QIODevice::WriteOnly);
        QCOMPARE(GetNextAvailFile(dir.filePath("z.log")), QString());
        QFile::remove(dir.filePath("z (997).log"));
        QCOMPARE(GetNextAvailFile(dir.filePath("z.log"), true), QString("z (997).log"));
    }

    // FileExists is false for a folder and for an empty path, and FolderExists is false for a
    // file.
    void existence()
    {
        touch("exists.txt");
        QVERIFY(FileExists(m_dir.filePath("exists.txt")));
        QVERIFY(!FileExists(m_dir.filePath("missing.txt")));
        QVERIFY(!FileExists(m_dir.path()));
        QVERIFY(!FileExists(QString()));
        QVERIFY(FolderExists(m_dir.path()));
        QVERIFY(!FolderExists(QString()));
        QVERIFY(!FolderExists(m_dir.filePath("exists.txt")));
    }

    // ClearFile truncates an existing file to zero bytes and creates a missing one. It fails when
    // the folder does not exist, so it makes no folders.
    void clearFile()
    {
        const QString p = m_dir.filePath("clear.txt");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("content");
        f.close();
        QVERIFY(ClearFile(p));
        QCOMPARE(QFileInfo(p).size(), 0);
        QVERIFY(ClearFile(m_dir.filePath("fresh.txt")));
        QVERIFY(FileExists(m_dir.filePath("fresh.txt")));
        QVERIFY(!ClearFile(m_dir.filePath("no/such/dir/x.txt")));
    }

    // A missing file gives this fixed date and time rather than an invalid QDateTime. A real
    // file's time is near now and is cut to whole seconds.
    void modifiedDate()
    {
        QCOMPARE(GetFileModifiedDate(m_dir.filePath("missing")), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        touch("dated.txt");
        const QDateTime t = GetFileModifiedDate(m_dir.filePath("dated.txt"));
        QVERIFY(qAbs(t.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(t.time().msec(), 0);
    }

    // Section and key match without regard to case, and a missing key reads as an empty string. A
    // value of 300 characters reads back as 254, and the first write creates the settings file.
    void iniDefaultsToSettingsFile()
    {
        QVERIFY(WriteIniString("QarnGUI", "ScanInterval", "500"));
        QCOMPARE(ReadIniString("qarngui", "scaninterval"), QString("500"));
        QCOMPARE(ReadIniString("QarnGUI", "Missing"), QString());
        QVERIFY(WriteIniString("QarnGUI", "Long", QString(300, 'x')));
        QCOMPARE(ReadIniString("QarnGUI", "Long").size(), 254);
        QVERIFY(QFile::exists(Options().SettingsFile()));
    }
};

QTEST_MAIN(tst_Helpers)
#include "tst_helpers.moc"
