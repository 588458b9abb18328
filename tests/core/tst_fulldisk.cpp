// What the program's whole-file saves do when the disk is full or reports a failure late: the
// workspace, Settings.ini, the key of the protected values and the event-list export each leave the
// old file byte for byte (no key file at all when none could be made), and each failure is told
// with the system's reason, also when the disk stops taking bytes part-way through a save.
// The full disk is a small tmpfs where the test may mount one; the save's failure seam runs the same
// rows everywhere.
#include "../platform/FullDisk.h"
#include "CoreTestSupport.h"
#include "DataProtection.h"
#include "EventList.h"
#include "FileSave.h"
#include "WorkspaceTestFiles.h"
#include "modHelpers.h"
#include "modWorkspace.h"

#include <QScopeGuard>

using namespace WorkspaceFiles;

class tst_FullDisk : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    QByteArray configHome;

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
        configHome = qgetenv("XDG_CONFIG_HOME");
    }
    void init() { fx.setUp(); }
    void cleanup()
    {
        FileSave::setFaultForTests({});
        qputenv("XDG_CONFIG_HOME", configHome);
        fx.tearDown();
    }

    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("fullDisk");
        for (const char *what : {"workspace", "Settings.ini", "key file", "event-list export"}) {
            QTest::addRow("%s on a full disk", what) << QString::fromLatin1(what) << true;
            QTest::addRow("%s, failure at the end", what) << QString::fromLatin1(what) << false;
        }
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, what);
        QFETCH(bool, fullDisk);
        FullDisk disk;
        QTemporaryDir plain;
        QString dir = plain.path();
        if (fullDisk) {
            QString why;
            if (!disk.mount(&why))
                QSKIP(
                    qPrintable(QStringLiteral("No full disk to test on: ") + why +
                               QStringLiteral(". The rows with a failure at the end cover the same saves.")));
            dir = disk.path();
        }
        const QString path = dir + QStringLiteral("/files/") +
                             (what == QLatin1String("workspace")      ? QStringLiteral("sites.qvw")
                              : what == QLatin1String("Settings.ini") ? QStringLiteral("Settings.ini")
                              : what == QLatin1String("key file")     ? QStringLiteral("protect.key")
                                                                      : QStringLiteral("Op Log.txt"));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/files")));

        // The old file, and what the program holds that it will try to write over it.
        QByteArray old;
        if (what == QLatin1String("workspace")) {
            QVERIFY(writeRecords(path, {"[MainRect]", "[NEWHOST]unit1:80", "[HOST.CONNECTED]1"}));
            SetWorkspaceFile(path);
            QVERIFY(ProcessWorkSpaceLoad());
            CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pw two"));
            QVERIFY(WorkspaceModified());
        } else if (what == QLatin1String("Settings.ini")) {
            Options().setSettingsFile(path);
            QVERIFY(writeBytes(path, "[QarnGUI]\r\nScanInterval=500\r\nLoadOPT=1\r\n"));
        } else if (what == QLatin1String("key file")) {
            // No key yet: the first protected value makes one in the per-user config folder.
            qputenv("XDG_CONFIG_HOME", dir.toUtf8());
            QCOMPARE(DataProtection::keyFilePath(), dir + QStringLiteral("/QarnMulti/protect.key"));
        } else {
            QVERIFY(writeBytes(path, "an earlier export\r\n"));
            PrintMsg(QStringLiteral("unit1:80"), QStringLiteral("Connected."));
        }
        const QString target = what == QLatin1String("key file") ? DataProtection::keyFilePath() : path;
        old = readBytes(target);

        if (fullDisk)
            QVERIFY(disk.fill());
        else
            FileSave::setFaultForTests([target](const QString &p) {
                return p == target ? QStringLiteral("No space left on device") : QString();
            });
        QFile::remove(ErrorLogFile());

        if (what == QLatin1String("workspace")) {
            QVERIFY(!ProcessWorkSpaceSave());
            QVERIFY(WorkspaceModified());
            QCOMPARE(
                fx.countInEventList(QStringLiteral("ERROR | The workspace could not be saved to \"") + path),
                1);
        } else if (what == QLatin1String("Settings.ini")) {
            QCOMPARE(WriteIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"),
                                    QStringLiteral("/x.qvw")),
                     0);
            QCOMPARE(fx.countInEventList(QStringLiteral("ERROR | The options file \"") + path +
                                         QStringLiteral("\" could not be written")),
                     1);
            QVERIFY(errorLogText().contains(QStringLiteral("The options file")));
        } else if (what == QLatin1String("key file")) {
            // Without a key on the disk no value is protected, and no empty key file stays behind.
            QVERIFY(DataProtection::protect("pw").isEmpty());
            QVERIFY(!QFile::exists(target));
        } else {
            QVERIFY(!EventList::instance()->exportTo(path));
            QCOMPARE(
                fx.countInEventList(QStringLiteral("ERROR | The event list could not be saved to \"") + path),
                1);
        }
        QCOMPARE(readBytes(target), old);
        // Nothing is left beside the old file.
        const QStringList left = QFileInfo(target).dir().entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, old.isEmpty() && !QFile::exists(target) ? QStringList()
                                                               : QStringList{QFileInfo(target).fileName()});

        // With room again, the same save goes through.
        disk.empty();
        FileSave::setFaultForTests({});
        if (what == QLatin1String("workspace")) {
            QVERIFY(ProcessWorkSpaceSave());
            QVERIFY(readBytes(path).contains("unit2:80"));
        } else if (what == QLatin1String("Settings.ini")) {
            QCOMPARE(WriteIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"),
                                    QStringLiteral("/x.qvw")),
                     1);
            QCOMPARE(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval")),
                     QStringLiteral("500"));
        } else if (what == QLatin1String("key file")) {
            const QByteArray blob = DataProtection::protect("pw");
            QVERIFY(!blob.isEmpty());
            QCOMPARE(readBytes(target).size(), 32);
            QCOMPARE(DataProtection::unprotect(blob).value_or("?"), QByteArray("pw"));
        } else {
            QVERIFY(EventList::instance()->exportTo(path));
            QVERIFY(readBytes(path).contains("Connected."));
        }
    }

    // A disk that stops taking bytes part-way through the save (here a limit on the size of files,
    // which fails a write the same way for any user): the operator reads the system's reason.
    void saveStoppedPartWayNamesTheReason()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sites.qvw"));
        QVERIFY(writeRecords(path, {"[MainRect]", "[NEWHOST]unit1:80", "[HOST.CONNECTED]1"}));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        for (int i = 2; i <= 8; ++i)
            CreateLocation(QStringLiteral("unit%1").arg(i), QStringLiteral("80"), QStringLiteral("pw"));
        const QByteArray old = readBytes(path);
        QFile::remove(ErrorLogFile());
        {
            const FileSizeLimit limit(4096);
            QVERIFY(!ProcessWorkSpaceSave());
        }
        QCOMPARE(fx.countInEventList(QStringLiteral("ERROR | The workspace could not be saved to \"") + path +
                                     QStringLiteral("\" (File too large); the file was left as it was.")),
                 1);
        QVERIFY(errorLogText().contains(QStringLiteral("File too large")));
        QCOMPARE(readBytes(path), old);
        QVERIFY(WorkspaceModified());
    }

    // An empty key file holds no key (an earlier save on a full disk could leave one): it is taken
    // as missing. A key file of another length is never replaced: values may depend on it.
    void keyFileThatHoldsNoKey_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("cut short") << QByteArray(5, 'k') << false;
        QTest::newRow("too long") << QByteArray(40, 'k') << false;
    }
    void keyFileThatHoldsNoKey()
    {
        QFETCH(QByteArray, held);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        const QString key = DataProtection::keyFilePath();
        QVERIFY(writeBytes(key, held));
        const QByteArray blob = DataProtection::protect("pw");
        QCOMPARE(!blob.isEmpty(), replaced);
        if (replaced) {
            QCOMPARE(readBytes(key).size(), 32);
            QCOMPARE(DataProtection::unprotect(blob).value_or("?"), QByteArray("pw"));
        } else {
            QCOMPARE(readBytes(key), held);
        }
    }
};

QARN_CORE_TEST_MAIN(tst_FullDisk)
#include "tst_fulldisk.moc"
