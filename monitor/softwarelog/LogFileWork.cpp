#include "LogFileWork.h"

#include "Ansi.h"
#include "ArchiveIndex.h"
#include "LogFormats.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QFile>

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
        const PlainFile::AppendResult begun = PlainFile::append(w.file, lineBytes(header), !before.exists);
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
        // A log closed for its archive and left so (the program was ended while its folder did not
        // answer, or killed) is opened again: the entry never follows a closing line, and the next
        // delivery closes the log once.
        const QString error =
            PlainFile::cutEnding(w.file, lineBytes(QString::fromLatin1(HtmlLogClosing)), &r.reopened);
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

DeliveryRead closeAndRead(const QString &file, bool closeHtml, bool keepText,
                          const std::function<bool()> &stop)
{
    DeliveryRead r;
    qint64 openLength = -1; // the log's length before its closing line
    if (closeHtml) {
        const PlainFile::AppendResult closed =
            PlainFile::append(file, lineBytes(QString::fromLatin1(HtmlLogClosing)));
        r.closeError = closed.error;
        if (!r.closeError.isEmpty())
            return r;
        openLength = closed.sizeBefore;
    }
    QByteArray bytes;
    const QString error = PlainFile::read(file, &bytes, stop);
    if (error == PlainFile::readStopped()) {
        r.stopped = true;
        return r;
    }
    r.readError = error;
    if (!r.readError.isEmpty()) {
        // Not delivered, not archived: the log goes on as it was, without a closing line that the
        // next entries would follow.
        if (openLength >= 0) {
            const QString cut = PlainFile::cutTo(file, openLength);
            if (!cut.isEmpty())
                r.readError +=
                    QStringLiteral("; its closing line could not be taken back (") + cut + QLatin1Char(')');
        }
        return r;
    }
    if (!keepText)
        return r;
    // Decoded a part at a time (one byte is one character), so that the end of the program
    // overtakes the decoding of a log of a gigabyte as it does its read.
    constexpr qsizetype DecodePart = 16 * 1024 * 1024;
    r.text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += DecodePart) {
        if (stop && stop()) {
            r.text = QString();
            r.stopped = true;
            return r;
        }
        r.text += Ansi::toUnicode(QByteArrayView(bytes).sliced(at, qMin(DecodePart, bytes.size() - at)));
    }
    return r;
}

Archived archive(const QString &file, const QString &archiveName)
{
    const QString proc = QStringLiteral("DoArchive");
    QString target = archiveName;
    if (FileExists(target)) {
        QString exhausted;
        const QString name = GetNextAvailFile(target, true, &exhausted);
        if (name.isEmpty())
            return {QString(), {exhausted}}; // every counted name is taken
        target = GetFolderPart(target) + name;
    }
    if (!FileExists(file))
        return {QString(), {trapText(53, QStringLiteral("File not found"), proc, __LINE__)}};
    // A rename never replaces an existing file: an archive is never overwritten.
    if (!QFile::rename(file, target))
        return {QString(), {trapText(75, QStringLiteral("Path/File access error"), proc, __LINE__)}};
    ArchiveIndex::added(target);
    return {target, {}};
}

} // namespace LogFileWork
