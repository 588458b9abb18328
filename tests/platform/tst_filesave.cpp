// The one way a whole file is written: on a full disk, on one that fills part-way through the
// write, with a failure the disk reports late, or in a folder that cannot take a file, the old file
// stays byte for byte, nothing is left beside it and the failure carries the system's reason; a write that
// succeeds leaves exactly the new bytes, with the permissions asked for or those of the old file.
#include "FileSave.h"
#include "FullDisk.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <optional>

namespace {
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

class tst_FileSave : public QObject
{
    Q_OBJECT
private slots:
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<QString>("reason");
        const QString noSpace = QStringLiteral("No space left on device");
        const QString tooLarge = QStringLiteral("File too large");
        const qsizetype large = 100 * 1024;
        // Small writes stay in a buffer until the end; large ones reach the disk at once.
        QTest::newRow("full disk, 88 bytes over an old file") << "full" << qsizetype(88) << true << noSpace;
        QTest::newRow("full disk, 88 bytes as a new file") << "full" << qsizetype(88) << false << noSpace;
        QTest::newRow("full disk, 100 KB over an old file") << "full" << large << true << noSpace;
        // The disk fills part-way through the write: the system's reason, not an unknown error.
        QTest::newRow("disk fills part-way, 100 KB over an old file")
            << "part-way" << large << true << noSpace;
        QTest::newRow("size limit part-way, 88 bytes over an old file")
            << "limit" << qsizetype(88) << true << tooLarge;
        QTest::newRow("size limit part-way, 100 KB as a new file") << "limit" << large << false << tooLarge;
        QTest::newRow("failure at the end, over an old file") << "seam" << qsizetype(88) << true << noSpace;
        QTest::newRow("failure at the end, as a new file") << "seam" << qsizetype(88) << false << noSpace;
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, how);
        QFETCH(qsizetype, size);
        QFETCH(bool, oldFile);
        QFETCH(QString, reason);
        FullDisk disk;
        QTemporaryDir plain;
        QString dir = plain.path();
        const bool onDisk = how == QLatin1String("full") || how == QLatin1String("part-way");
        if (onDisk) {
            QString why;
            if (!disk.mount(&why))
                QSKIP(qPrintable(QStringLiteral("No full disk to test on: ") + why +
                                 QStringLiteral(". The failure rows through the seam cover the same path.")));
            dir = disk.path() + QStringLiteral("/files");
            QVERIFY(QDir().mkpath(dir));
        }
        const QString path = dir + QStringLiteral("/Settings.ini");
        const QByteArray old = "[QarnGUI]\r\nScanInterval=500\r\n";
        if (oldFile)
            QVERIFY(writeBytes(path, old));
        // A file size limit lets the write in up to half its bytes, as a disk that fills meanwhile.
        std::optional<FileSizeLimit> limit;
        if (how == QLatin1String("full")) {
            QVERIFY(disk.fill());
        } else if (how == QLatin1String("part-way")) {
            QVERIFY(disk.fill(16 * 1024));
        } else if (how == QLatin1String("limit")) {
            limit.emplace(size / 2);
        } else {
            FileSave::setFaultForTests(
                [](const QString &) { return QStringLiteral("No space left on device"); });
        }
        const auto noFault = qScopeGuard([] { FileSave::setFaultForTests({}); });

        const FileSave::Result saved = FileSave::write(path, QByteArray(size, 'n'));
        QVERIFY(!saved.ok());
        QCOMPARE(saved.stage, FileSave::Result::Write);
        QCOMPARE(saved.error, reason);
        QCOMPARE(readBytes(path), oldFile ? old : QByteArray("(missing)"));
        QCOMPARE(filesIn(dir), oldFile ? QStringList{QStringLiteral("Settings.ini")} : QStringList());

        // Once there is room again, the same write goes through whole.
        limit.reset();
        disk.empty();
        FileSave::setFaultForTests({});
        QVERIFY(FileSave::write(path, QByteArray(size, 'n')).ok());
        QCOMPARE(readBytes(path), QByteArray(size, 'n'));
        QCOMPARE(filesIn(dir), QStringList{QStringLiteral("Settings.ini")});
    }

    void folderThatTakesNoFile()
    {
        QTemporaryDir dir;
        const QString notAFolder = dir.filePath(QStringLiteral("file"));
        QVERIFY(writeBytes(notAFolder, "x"));
        const FileSave::Result saved = FileSave::write(notAFolder + QStringLiteral("/a.txt"), "bytes");
        QCOMPARE(saved.stage, FileSave::Result::Open);
        QVERIFY(!saved.error.isEmpty());
        QCOMPARE(readBytes(notAFolder), QByteArray("x"));
    }

    void newContentsAndPermissions()
    {
        QTemporaryDir dir;
        // A shorter file replaces a longer one whole, and keeps the old file's permissions.
        const QString path = dir.filePath(QStringLiteral("ws.qvw"));
        QVERIFY(writeBytes(path, QByteArray(5000, 'o')));
        const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(path, shared));
        QVERIFY(FileSave::write(path, "short").ok());
        QCOMPARE(readBytes(path), QByteArray("short"));
        QCOMPARE(QFile::permissions(path) & 0x7077, shared);

        // A secret's file is the owner's alone from the start, also over a file others could read.
        const auto own = QFile::ReadOwner | QFile::WriteOwner;
        QVERIFY(FileSave::write(path, "secret", own).ok());
        QCOMPARE(QFile::permissions(path) & 0x7077, own);
        const QString key = dir.filePath(QStringLiteral("protect.key"));
        QVERIFY(FileSave::write(key, QByteArray(32, 'k'), own).ok());
        QCOMPARE(QFile::permissions(key) & 0x7077, own);
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("protect.key"), QStringLiteral("ws.qvw")}));
    }

    // A link in the file's place: followed, the file it leads to takes the contents; replaced, the
    // link goes and a file takes its place, while what it led to (a file, or nothing) stays as it was.
    void linkInTheFilesPlace_data()
    {
        QTest::addColumn<int>("atLink");
        QTest::addColumn<bool>("targetThere");
        QTest::newRow("followed") << int(FileSave::AtLink::Follow) << true;
        QTest::newRow("replaced") << int(FileSave::AtLink::Replace) << true;
        QTest::newRow("replaced, leading nowhere") << int(FileSave::AtLink::Replace) << false;
    }
    void linkInTheFilesPlace()
    {
        QFETCH(int, atLink);
        QFETCH(bool, targetThere);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString path = dir.filePath(QStringLiteral("test.txt"));
        if (targetThere)
            QVERIFY(writeBytes(target, "the target"));
        QVERIFY(QFile::link(target, path));
        QVERIFY(FileSave::write(path, "new", std::nullopt, FileSave::AtLink(atLink)).ok());
        QCOMPARE(readBytes(path), QByteArray("new"));
        const bool followed = FileSave::AtLink(atLink) == FileSave::AtLink::Follow;
        QCOMPARE(QFileInfo(path).isSymLink(), followed);
        QCOMPARE(readBytes(target), followed ? QByteArray("new") : targetThere ? QByteArray("the target")
                                                                               : QByteArray("(missing)"));
    }
};

QTEST_GUILESS_MAIN(tst_FileSave)
#include "tst_filesave.moc"
