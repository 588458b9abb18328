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
    if (!before.exists) {
        // A new log begins with its header, also an empty one.
        const QString header = w.html ? w.html->header : w.header;
        if (w.html) {
            lines = w.html->lines;
            r.begunAsHtml = true;
        }
        const PlainFile::AppendResult begun = PlainFile::append(w.file, lineBytes(header), true);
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

DeliveryRead readForDelivery(const QString &file, bool closeHtml)
{
    DeliveryRead r;
    if (closeHtml) {
        r.closeError = PlainFile::append(file, lineBytes(QString::fromLatin1(HtmlLogClosing))).error;
        if (!r.closeError.isEmpty())
            return r;
    }
    QByteArray bytes;
    r.readError = PlainFile::read(file, &bytes);
    if (r.readError.isEmpty())
        r.text = Ansi::toUnicode(bytes);
    return r;
}

QStringList archive(const QString &file, const QString &archiveName)
{
    const QString proc = QStringLiteral("DoArchive");
    QStringList notes;
    QString target = archiveName;
    if (FileExists(target)) {
        QString exhausted;
        const QString name = GetNextAvailFile(target, true, &exhausted);
        if (name.isEmpty())
            return {exhausted}; // every counted name is taken
        target = GetFolderPart(target) + name;
    }
    if (!FileExists(file))
        return {trapText(53, QStringLiteral("File not found"), proc, __LINE__)};
    // A rename never replaces an existing file: an archive is never overwritten.
    if (!QFile::rename(file, target))
        return {trapText(75, QStringLiteral("Path/File access error"), proc, __LINE__)};
    ArchiveIndex::added(target);
    return notes;
}

} // namespace LogFileWork
