#include "LogFileWork.h"

#include "Ansi.h"
#include "ArchiveIndex.h"
#include "LogFormats.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace LogFileWork {

namespace {
QString trapText(int number, const QString &description, const QString &procedure, int line)
{
    return ErrorMessage(number, description, procedure, QStringLiteral("Module"),
                        QStringLiteral("modSoftwareLog"), line);
}

QByteArray lineBytes(const QString &text)
{
    return Ansi::fromUnicode(text) + "\r\n";
}
} // namespace

EntryResult writeEntry(const EntryWrite &w)
{
    EntryResult r;
    if (w.removeFirst && !QFile::remove(w.file)) // kept: the entry goes into the existing file
        r.notes << trapText(70, QStringLiteral("Permission denied"), QStringLiteral("WriteLogEntry"),
                            __LINE__);
    const PlainFile::Status before = PlainFile::status(w.file);
    QString lines = w.lines;
    // A new log begins with its header, also an empty one; so does a log that is there but empty
    // (cleared, or made empty by another program), so that it is a whole log again.
    if (!before.exists || (before.plain && before.size == 0)) {
        const QString header = w.html ? w.html->header : w.header;
        if (w.html) {
            lines = w.html->lines;
            r.begunAsHtml = true;
        }
        // A log named by a link to its file is made again where the link leads.
        const PlainFile::AppendResult begun =
            PlainFile::append(w.file, lineBytes(header), !before.exists, /*throughLink=*/true);
        if (!begun.opened && begun.error != PlainFile::notAPlainFile()) {
            r.outcome = EntryResult::NotCreated;
            r.reason = begun.error;
            r.notes << trapText(75, QStringLiteral("Path/File access error"), QStringLiteral("WriteLogEntry"),
                                __LINE__);
            return r;
        }
        if (!begun.error.isEmpty()) {
            // A log without its header is not left behind: the next entry starts it again.
            if (begun.created && PlainFile::status(w.file).size == 0)
                QFile::remove(w.file);
            r.outcome = EntryResult::NotWritten;
            r.reason = begun.error;
            return r;
        }
    } else if (w.closedForArchive && before.plain) {
        // A log found ending with its closing line is opened again: the entry never follows a
        // closing line, and the next delivery closes the log's archive once.
        const QString error = reopen(w.file, &r.reopened);
        if (!error.isEmpty()) {
            r.outcome = EntryResult::NotWritten;
            r.reason = error;
            return r;
        }
    }
    if (w.htmlUnderOtherName && PlainFile::status(w.file).plain) {
        r.outcome = EntryResult::HtmlName;
        r.htmlFileExists = PlainFile::status(ReplaceExtension(w.file, QStringLiteral(".html"))).plain;
        return r;
    }
    const PlainFile::AppendResult written = PlainFile::append(w.file, lineBytes(lines));
    if (!written.error.isEmpty()) {
        r.outcome = EntryResult::NotWritten;
        r.reason = written.error;
        return r;
    }
    r.after = PlainFile::status(w.file);
    return r;
}

QString reopen(const QString &file, bool *cut)
{
    return PlainFile::cutEnding(file, lineBytes(QString::fromLatin1(HtmlLogClosing)), cut);
}

QString reopenedText(const QString &file)
{
    return QStringLiteral("The software log \"") + file +
           QStringLiteral("\" ended with its closing line; the closing line was taken back, and the log "
                          "goes on.");
}

void killPointForTests(const char *step)
{
    static const QByteArray at = qgetenv("QARN_TEST_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
}

namespace {
// The reason for a log that is not a plain file that can be read, from its status.
QString notReadable(const PlainFile::Status &st)
{
    if (!st.error.isEmpty())
        return st.error;
    return st.exists ? PlainFile::notAPlainFile() : QString::fromLocal8Bit(std::strerror(ENOENT));
}

// The archive goes back to the log's name (nothing was delivered): the reason when it cannot.
QString takeBackArchive(const QString &archive, qint64 length, const QString &file)
{
    QString error = PlainFile::cutTo(archive, length);
    if (error.isEmpty() && !QFile::rename(archive, file))
        error = QStringLiteral("it stays as \"") + archive + QLatin1Char('"');
    return error;
}

QString decode(const QByteArray &bytes, const std::function<bool()> &stop, bool *stopped)
{
    // Decoded a part at a time (one byte is one character), so that the end of the program
    // overtakes the decoding of a log of a gigabyte as it does its read.
    constexpr qsizetype DecodePart = 16 * 1024 * 1024;
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += DecodePart) {
        if (stop && stop()) {
            *stopped = true;
            return {};
        }
        text += Ansi::toUnicode(QByteArrayView(bytes).sliced(at, qMin(DecodePart, bytes.size() - at)));
    }
    return text;
}
} // namespace

DeliveryRead archiveAndRead(const DeliveryFile &d, const std::function<bool()> &stop)
{
    DeliveryRead r;
    const PlainFile::Status st = PlainFile::status(d.file);
    QString &notPlain = d.closeHtml ? r.closeError : r.readError;
    if (!st.plain) {
        notPlain = notReadable(st);
        return r;
    }
    if (d.closeHtml) {
        r.closeError = reopen(d.file, &r.reopened);
        if (!r.closeError.isEmpty())
            return r;
    }
    const qint64 openLength = PlainFile::status(d.file).size;
    // An empty HTML log is delivered whole: its header first, as an entry would write it.
    QByteArray ending;
    if (d.closeHtml) {
        if (openLength == 0 && !d.header.isNull())
            ending = lineBytes(d.header);
        ending += lineBytes(QString::fromLatin1(HtmlLogClosing));
    }
    const Archived a = renameToArchive(d.file, d.archiveName);
    r.archived = a.archived;
    r.notes = a.notes;
    const QString readFrom = r.archived.isEmpty() ? d.file : r.archived;
    if (r.archived.isEmpty()) {
        // The live log goes on as it was; it is delivered closed in the text only.
        r.archiveError = a.reason;
    } else {
        killPointForTests("renamed");
        if (!ending.isEmpty()) {
            const PlainFile::AppendResult closed = PlainFile::append(r.archived, ending);
            if (!closed.error.isEmpty()) {
                r.closeError = closed.error;
                const QString back = takeBackArchive(r.archived, openLength, d.file);
                if (!back.isEmpty())
                    r.closeError += QStringLiteral("; the log could not be taken back (") + back + QLatin1Char(')');
                return r;
            }
            killPointForTests("closed");
        }
    }
    QByteArray bytes;
    const QString error = PlainFile::read(readFrom, &bytes, [&stop] {
        killPointForTests("read");
        return stop && stop();
    });
    if (error == PlainFile::readStopped()) {
        r.stopped = true;
    } else if (!error.isEmpty()) {
        // Not delivered: the log goes on as it was, without a closing line.
        r.readError = error;
        if (!r.archived.isEmpty()) {
            const QString back = takeBackArchive(r.archived, openLength, d.file);
            if (!back.isEmpty())
                r.readError += QStringLiteral("; the log could not be taken back (") + back + QLatin1Char(')');
            r.archived.clear();
        }
        return r;
    }
    if (!r.archived.isEmpty())
        ArchiveIndex::added(r.archived);
    if (r.stopped || !d.keepText)
        return r;
    if (r.archived.isEmpty())
        bytes += ending;
    r.text = decode(bytes, stop, &r.stopped);
    return r;
}

Archived renameToArchive(const QString &file, const QString &archiveName)
{
    const QString proc = QStringLiteral("DoArchive");
    QString target = archiveName;
    if (FileExists(target)) {
        QString exhausted;
        const QString name = GetNextAvailFile(target, true, &exhausted);
        if (name.isEmpty()) // every counted name is taken
            return {QString(), {exhausted}, QStringLiteral("every archive name of its minute is taken")};
        target = GetFolderPart(target) + name;
    }
    if (!FileExists(file))
        return {QString(), {trapText(53, QStringLiteral("File not found"), proc, __LINE__)},
                QString::fromLocal8Bit(std::strerror(ENOENT))};
    // A rename never replaces an existing file: an archive is never overwritten.
    QFile log(file);
    if (!log.rename(target))
        return {QString(), {trapText(75, QStringLiteral("Path/File access error"), proc, __LINE__)},
                log.errorString()};
    return {target, {}, {}};
}

Archived archive(const QString &file, const QString &archiveName)
{
    Archived a = renameToArchive(file, archiveName);
    if (!a.archived.isEmpty())
        ArchiveIndex::added(a.archived);
    return a;
}

} // namespace LogFileWork
