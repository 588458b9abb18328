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
    r.file = w.file;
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
        r.htmlFileExists = PlainFile::status(ReplaceExtension(w.name, QStringLiteral(".html"))).plain;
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

QByteArray closingLine()
{
    return lineBytes(QString::fromLatin1(HtmlLogClosing));
}

qint64 closingAt(const QByteArray &tail, qint64 fileSize)
{
    qsizetype end = tail.size();
    const auto skip = [&tail, &end](const char *blanks) {
        while (end > 0 && std::strchr(blanks, tail[end - 1]) && tail[end - 1] != '\0')
            --end;
    };
    const auto tag = [&tail, &end](QByteArrayView name) {
        if (end < name.size() ||
            tail.sliced(end - name.size(), name.size()).compare(name, Qt::CaseInsensitive) != 0)
            return false;
        end -= name.size();
        return true;
    };
    const char *white = " \t\r\n\f\v";
    skip(white);
    if (!tag("</html>"))
        return -1;
    skip(white);
    if (!tag("</body>"))
        return -1;
    skip(white);
    if (!tag("</table>"))
        return -1;
    skip(" \t"); // blanks in front of it on its own line go with it
    return fileSize - tail.size() + end;
}

QString reopen(const QString &file, bool *cut)
{
    bool newLine = false; // the cut leaves a line that has no line break yet
    const QString error = PlainFile::cutEnding(
        file,
        [&newLine](const QByteArray &tail, qint64 size) {
            const qint64 at = closingAt(tail, size);
            const qint64 inTail = at - (size - tail.size());
            newLine = at > 0 && inTail > 0 && tail[inTail - 1] != '\n';
            return at;
        },
        cut);
    if (!error.isEmpty() || !*cut || !newLine)
        return error;
    // The closing line stood on the same line as the last row: the next row begins a line of its own.
    return PlainFile::append(file, "\r\n").error;
}

QString reopenedText(const QString &file)
{
    return QStringLiteral("The software log \"") + file +
           QStringLiteral("\" ended with its closing line; the closing line was taken back, and the log "
                          "goes on.");
}

namespace {
std::function<void(const char *)> &stepHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}
} // namespace

void stepForTests(const char *step)
{
    static const QByteArray at = qgetenv("QARN_TEST_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
    if (stepHook())
        stepHook()(step);
}

void setStepHookForTests(std::function<void(const char *step)> hook)
{
    stepHook() = std::move(hook);
}

namespace {
// The reason for a log that is not a plain file that can be read, from its status.
QString notReadable(const PlainFile::Status &st)
{
    if (!st.error.isEmpty())
        return st.error;
    return st.exists ? PlainFile::notAPlainFile() : QString::fromLocal8Bit(std::strerror(ENOENT));
}

// The archive's own name for a pending archive: the name of its series that it has already (a
// second name given for the desktop mail client's attachment, by this run or by one that a kill
// ended before the pending name went), else the first free one, in none of its forms (its own and
// the pending ones, besides the archive's own pending name). Without a pending archive, the first
// free name. Empty when every name of the minute is taken (notes say so).
QString ownName(const QString &pending, const QString &archiveName, QStringList *notes)
{
    QString exhausted;
    const QString name = GetNextAvailFile(
        archiveName, std::function<bool(const QString &)>([&pending](const QString &candidate) {
            return (!pending.isEmpty() && PlainFile::sameFile(pending, candidate)) ||
                   OwedArchives::isFree(candidate, pending);
        }),
        &exhausted);
    if (name.isEmpty())
        *notes << exhausted;
    return name;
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

// The archive goes back to the log's name (nothing was delivered): cut back to the log's length
// and renamed, never over a log made under the name meanwhile. The reason when it cannot: the
// archive then stays pending, owed, and is delivered when it can be.
QString takeBack(DeliveryRead &r, const QString pending, qint64 length, const QString &file)
{
    QString error = PlainFile::cutTo(pending, length);
    if (error.isEmpty())
        error = PlainFile::rename(pending, file);
    if (error.isEmpty()) {
        OwedArchives::settled(pending);
        r.pending.clear();
        r.archived.clear();
        return {};
    }
    return error;
}

// An archive found pending: closed if it must be (its header first when it is empty), as a
// delivery would have closed it. The reason on failure.
QString closePending(const DeliveryFile &d, const QString &pending)
{
    QByteArray last;
    qint64 size = 0;
    QString error = PlainFile::tail(pending, &last, &size);
    if (!error.isEmpty() || closingAt(last, size) >= 0)
        return error;
    QByteArray ending;
    if (size == 0 && !d.header.isNull())
        ending = lineBytes(d.header);
    return PlainFile::append(pending, ending + closingLine()).error;
}

// Reads the archive (or the live log) for the delivery into r.text, with ending after it. False
// when nothing is to be delivered: the read failed (r.readError) or the end overtook it.
bool readForDelivery(DeliveryRead &r, const QString &from, const QByteArray &ending,
                     const std::function<bool()> &stop)
{
    QByteArray bytes;
    const QString error = PlainFile::read(from, &bytes, [&stop] {
        stepForTests("read");
        return stop && stop();
    });
    if (error == PlainFile::readStopped())
        r.stopped = true; // a pending archive stays so: the next start delivers it
    else if (!error.isEmpty())
        r.readError = error;
    else
        r.text = decode(bytes.append(ending), stop, &r.stopped);
    return r.read();
}

bool delivering(const DeliveryFile &d)
{
    return d.owed.print || d.owed.email;
}

// The live log goes to its archive under the pending name; the reason when it cannot (the log
// goes on as it was).
QString toArchive(DeliveryRead &r, const DeliveryFile &d)
{
    const QString archive = ownName(QString(), d.archiveName, &r.notes);
    if (archive.isEmpty())
        return QStringLiteral("every archive name of its minute is taken");
    // The pending name holds what the archive owes from this moment on.
    const QString pending = OwedArchives::pendingName(archive, d.owed);
    const QString error = PlainFile::rename(d.file, pending);
    if (!error.isEmpty()) {
        r.notes << trapText(75, QStringLiteral("Path/File access error"), QStringLiteral("DoArchive"),
                            __LINE__);
        return error;
    }
    OwedArchives::begun(pending);
    r.pending = pending;
    r.archived = archive;
    return {};
}

// Said of an archive that could not go back to the log's name.
QString notTakenBack(const QString &pending, const QString &reason)
{
    return QStringLiteral("; it could not be taken back from its archive \"") + pending +
           QStringLiteral("\" (") + reason + QLatin1Char(')');
}

// The live log of the delivery: archived, closed and read.
void archiveLive(DeliveryRead &r, const DeliveryFile &d, const std::function<bool()> &stop)
{
    const PlainFile::Status st = PlainFile::status(d.file);
    if (!st.exists && st.error.isEmpty()) {
        // Gone since the tick looked at it: archived by the delivery of another site that keeps
        // the same log (its rows went with that one), or removed. Nothing is owed.
        r.vanished = true;
        return;
    }
    if (!st.plain) {
        (d.closeHtml ? r.closeError : r.readError) = notReadable(st);
        return;
    }
    if (d.closeHtml) {
        r.closeError = reopen(d.file, &r.reopened);
        if (!r.closeError.isEmpty())
            return;
    }
    const qint64 openLength = PlainFile::status(d.file).size;
    // An empty HTML log is delivered whole: its header first, as an entry would write it.
    QByteArray ending;
    if (d.closeHtml) {
        if (openLength == 0 && !d.header.isNull())
            ending = lineBytes(d.header);
        ending += closingLine();
    }
    r.archiveError = toArchive(r, d);
    if (!r.archiveError.isEmpty()) {
        // The live log goes on as it was; it is delivered closed in the text only, without what
        // waits for its archive.
        r.dropped = {d.owed.print && d.onlyWithArchive.print, d.owed.email && d.onlyWithArchive.email};
        r.skipped = delivering(d) && d.owed == r.dropped;
        if (!r.skipped && delivering(d))
            readForDelivery(r, d.file, ending, stop);
        return;
    }
    stepForTests("renamed");
    if (!ending.isEmpty()) {
        const QString error = PlainFile::append(r.pending, ending).error;
        if (!error.isEmpty()) {
            r.closeError = error;
            const QString back = takeBack(r, r.pending, openLength, d.file);
            if (!back.isEmpty())
                r.closeError += notTakenBack(r.pending, back);
            return;
        }
        stepForTests("closed");
    }
    if (delivering(d) && !readForDelivery(r, r.pending, {}, stop) && !r.readError.isEmpty()) {
        // Not delivered: the log goes on as it was, without a closing line.
        const QString back = takeBack(r, r.pending, openLength, d.file);
        if (!back.isEmpty())
            r.readError += notTakenBack(r.pending, back);
    }
}

// Whether an archive found pending is an HTML document, by what it is whatever its log's format is
// today: named ".htm" or ".html", and beginning with "<html>" (in any letter case) or empty.
bool pendingIsHtml(const QString &archive, const QString &pending, QString *error)
{
    if (!GetFileNamePart(archive, 2).toLower().startsWith(QLatin1String("htm")))
        return false;
    QByteArray head;
    *error = PlainFile::head(pending, 6, &head);
    return error->isEmpty() && (head.isEmpty() || head.compare("<html>", Qt::CaseInsensitive) == 0);
}

// An archive left pending: closed if it is an HTML one, then read.
void resumePending(DeliveryRead &r, const DeliveryFile &d, const std::function<bool()> &stop)
{
    r.pending = d.resume;
    r.archived = OwedArchives::parse(d.resume)->archive;
    const PlainFile::Status st = PlainFile::status(d.resume);
    if (!st.exists && st.error.isEmpty()) {
        r.vanished = true; // taken away meanwhile (by the operator): nothing is owed
        return;
    }
    if (!st.plain) {
        r.readError = notReadable(st);
        return;
    }
    r.html = pendingIsHtml(r.archived, d.resume, &r.readError);
    if (!r.readError.isEmpty())
        return;
    if (r.html) {
        r.closeError = closePending(d, d.resume);
        if (!r.closeError.isEmpty())
            return;
    }
    if (delivering(d))
        readForDelivery(r, r.pending, {}, stop);
}
} // namespace

DeliveryRead archiveAndRead(const DeliveryFile &d, const std::function<bool()> &stop)
{
    DeliveryRead r;
    if (d.resume.isEmpty())
        archiveLive(r, d, stop);
    else
        resumePending(r, d, stop);
    if (!delivering(d) && r.toArchive() && !r.pending.isEmpty()) {
        // Archived at the size limit alone: nothing to hand over, so it takes its own name now.
        const Settled s = settle(r.pending, r.archived, {});
        r.pending = s.pending;
        r.archived = s.archived;
        if (!s.error.isEmpty())
            r.archiveError = s.error;
    }
    return r;
}

Settled settle(const QString &pending, const QString &archived, OwedArchives::Owed left)
{
    Settled s{pending, QString(), QString()};
    if (left.print || left.email) {
        const QString next = OwedArchives::pendingName(archived, left);
        if (next == pending)
            return s;
        s.error = PlainFile::rename(pending, next);
        if (s.error.isEmpty()) {
            OwedArchives::renamed(pending, next);
            s.pending = next;
        }
        return s;
    }
    QStringList notes;
    const QString name = ownName(pending, archived, &notes);
    if (name.isEmpty())
        s.error = QStringLiteral("every archive name of its minute is taken");
    else if (PlainFile::sameFile(pending, name))
        s.error = PlainFile::remove(pending); // it has its own name already: the pending one goes
    else
        s.error = PlainFile::rename(pending, name);
    if (s.error.isEmpty()) {
        OwedArchives::settled(pending);
        s.pending.clear();
        s.archived = name;
        ArchiveIndex::added(name);
    }
    return s;
}

Settled nameForHandOver(const QString &pending, const QString &archived)
{
    Settled s{pending, QString(), QString()};
    QStringList notes;
    const QString name = ownName(pending, archived, &notes);
    if (name.isEmpty()) {
        s.error = QStringLiteral("every archive name of its minute is taken");
        return s;
    }
    if (PlainFile::sameFile(pending, name)) {
        s.archived = name; // given before, by a run that ended before the pending name went
        return s;
    }
    s.error = PlainFile::link(pending, name);
    if (s.error.isEmpty()) {
        s.archived = name;
        return s;
    }
    // No second name here: the archive takes its own name now.
    s = settle(pending, name, {});
    return s;
}

} // namespace LogFileWork
