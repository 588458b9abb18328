// Renames and cuts of plain files as the software logs need them: a rename never replaces a file
// that has the new name and never copies, with the system's rename or, where the file system lacks
// one that never replaces, a link and an unlink; a folder that lets files be made but not renamed
// refuses with the system's reason and nothing appears; a file that takes appends only is looked
// at without a refusal and refuses only a cut.
#include "AppendOnly.h"
#include "PlainFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

class tst_PlainFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        PlainFile::setRenameWithoutNoReplaceForTests(false);
        PlainFile::setRenameRefusalForTests(0);
    }

    // Onto a free name the file moves whole; onto a name that is taken nothing changes, and the
    // system says why. The same where the file system has no rename that never replaces.
    void renameNeverReplaces_data()
    {
        QTest::addColumn<bool>("withoutNoReplace");
        QTest::newRow("rename that never replaces") << false;
        QTest::newRow("a link and an unlink") << true;
    }
    void renameNeverReplaces()
    {
        QFETCH(bool, withoutNoReplace);
        PlainFile::setRenameWithoutNoReplaceForTests(withoutNoReplace);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log.html"));
        const QString taken = dir.filePath(QStringLiteral("taken.html"));
        const QString free = dir.filePath(QStringLiteral("free.html"));
        QVERIFY(writeFile(log, "rows\r\n"));
        QVERIFY(writeFile(taken, "made meanwhile\r\n"));

        QCOMPARE(PlainFile::rename(log, taken), reason(EEXIST));
        QCOMPARE(readAll(taken), QByteArray("made meanwhile\r\n"));
        QCOMPARE(readAll(log), QByteArray("rows\r\n"));

        QCOMPARE(PlainFile::rename(log, free), QString());
        QVERIFY(!QFile::exists(log));
        QCOMPARE(readAll(free), QByteArray("rows\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(PlainFile::rename(log, free), reason(ENOENT));
    }

    // Another program makes a file under the new name while the rename runs: whichever comes first
    // keeps the name, and a file made there is never replaced (a rename that looks first and then
    // renames would overwrite it now and then).
    void renameNeverReplacesAFileMadeMeanwhile()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("log.html"));
        const QString to = dir.filePath(QStringLiteral("log.html.pending"));
        const QByteArray toName = QFile::encodeName(to);
        int madeFirst = 0;
        for (int round = 0; round < 300; ++round) {
            QVERIFY(writeFile(from, "rows\r\n"));
            QFile::remove(to);
            std::atomic<bool> ready{false};
            std::atomic<bool> go{false};
            bool made = false;
            std::thread other([&] {
                ready = true;
                while (!go) {
                }
                for (int spin = round % 50; spin > 0; --spin) // now earlier, now later
                    std::atomic_signal_fence(std::memory_order_seq_cst);
                const int fd = ::open(toName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd >= 0) {
                    made = ::write(fd, "other\r\n", 7) == 7;
                    ::close(fd);
                }
            });
            while (!ready) {
            }
            go = true;
            const QString error = PlainFile::rename(from, to);
            other.join();
            if (made) {
                ++madeFirst;
                QCOMPARE(readAll(to), QByteArray("other\r\n"));
                QCOMPARE(error, reason(EEXIST));
                QCOMPARE(readAll(from), QByteArray("rows\r\n"));
            } else {
                QCOMPARE(error, QString());
                QCOMPARE(readAll(to), QByteArray("rows\r\n"));
            }
        }
        qInfo("the other program made its file first in %d rounds of 300", madeFirst);
    }

    // A folder that lets files be made but not renamed or removed (append-only): the rename is
    // refused with the system's reason, and no file besides the log appears (nothing is copied).
    void folderThatRefusesRenames()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log.html"));
        QVERIFY(writeFile(log, QByteArray(100000, 'r')));
        AppendOnly folder;
        QString why;
        const bool marked = folder.mark(dir.path(), &why);
        if (!marked) {
            qInfo("%s: the refusal is injected", qPrintable(why));
            PlainFile::setRenameRefusalForTests(EPERM);
        }
        QCOMPARE(PlainFile::rename(log, dir.filePath(QStringLiteral("archive.html"))), reason(EPERM));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.html"});
        QCOMPARE(readAll(log).size(), 100000);
    }

    // A file that takes appends only: its end is looked at without a refusal (nothing to cut);
    // an ending that must be cut is refused, and the file stays as it was.
    void appendOnlyFileIsLookedAtAndNotCut()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log.html"));
        QVERIFY(writeFile(log, "rows\r\nEND\r\n"));
        AppendOnly file;
        QString why;
        if (!file.mark(log, &why))
            QSKIP(qPrintable(why));
        const auto endingAt = [](const QByteArray &ending) {
            return [ending](const QByteArray &tail, qint64 size) {
                return tail.endsWith(ending) ? size - ending.size() : qint64(-1);
            };
        };
        bool cut = true;
        QCOMPARE(PlainFile::cutEnding(log, endingAt("NOT THERE\r\n"), &cut), QString());
        QVERIFY(!cut);
        QCOMPARE(PlainFile::cutEnding(log, endingAt("END\r\n"), &cut), reason(EPERM));
        QVERIFY(!cut);
        QCOMPARE(readAll(log), QByteArray("rows\r\nEND\r\n"));
        QVERIFY(PlainFile::append(log, "more\r\n").error.isEmpty());
        QCOMPARE(readAll(log), QByteArray("rows\r\nEND\r\nmore\r\n"));
    }

    // The end of a file longer than what is looked at: only its last bytes are read.
    void tailOfALongFile()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("long.log"));
        QVERIFY(writeFile(log, QByteArray(PlainFile::TailBytes, 'a') + "tail"));
        QByteArray tail;
        qint64 size = 0;
        QCOMPARE(PlainFile::tail(log, &tail, &size), QString());
        QCOMPARE(size, PlainFile::TailBytes + 4);
        QCOMPARE(tail.size(), PlainFile::TailBytes);
        QVERIFY(tail.endsWith("aatail"));
    }
};

QTEST_GUILESS_MAIN(tst_PlainFile)
#include "tst_plainfile.moc"
