#include "modSoftwareLog.h"

#include "Ansi.h"
#include "EventList.h"
#include "LogClock.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "SystemServices.h"
#include "modDynVars.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace {
const QString ModuleName = QStringLiteral("modSoftwareLog");

std::function<QDateTime(const QString &)> &archiveTimeReader()
{
    static std::function<QDateTime(const QString &)> r;
    return r;
}

void trap(int number, const QString &description, const QString &procedure, int line)
{
    TrapError(number, description, procedure, QStringLiteral("Module"), ModuleName, line);
}

// The sites whose log could not be written at the last try: a failure is told once per run of
// failures, and again once an entry was written and the log fails anew.
QSet<QString> &failingLogs()
{
    static QSet<QString> keys;
    return keys;
}

// Appends the text (one line, or the lines of one batch joined by CR LF) and CR LF; the file is open only for
// this write, so other programs may read the log in between. The bytes go straight to the file, so a full
// disk shows here; a part of the line that got in is cut off again, so the log never ends in half an entry.
// The reason on failure.
QString appendBytes(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return f.errorString();
    const qint64 before = f.size();
    const QByteArray bytes = Ansi::fromUnicode(text) + "\r\n";
    if (f.write(bytes) == bytes.size() && f.flush())
        return {};
    const QString reason = f.errorString();
    f.resize(before);
    return reason.isEmpty() ? QStringLiteral("the line was not written whole") : reason;
}

// The record of a site that the table holds, else null.
template <typename Site> auto heldSiteRecord(Site *site) -> decltype(site->Record())
{
    return SiteInTable(site) ? site->Record() : nullptr;
}

// Local date and time as written, without the time-zone rules, as the log's time arithmetic uses it.
QDateTime wallClock(const QDateTime &t)
{
    return QDateTime(t.date(), t.time(), Qt::UTC);
}
} // namespace

bool AppendToSoftwareLog(const QString &siteKey, const QString &file, const QString &text)
{
    const QString reason = appendBytes(file, text);
    if (reason.isEmpty()) {
        failingLogs().remove(siteKey);
        return true;
    }
    if (!failingLogs().contains(siteKey)) {
        failingLogs().insert(siteKey);
        const QString msg = QStringLiteral("The software log \"") + file +
                            QStringLiteral("\" could not be written (") + reason +
                            QStringLiteral("); its entries are lost until it can be written again.");
        PrintMsg(siteKey, msg, false);
        WriteErrorLog(siteKey + QStringLiteral(": ") + msg);
    }
    return false;
}

bool WriteLogEntry(SiteState *site, int entries)
{
    const QString proc = QStringLiteral("WriteLogEntry");
    LocationRecord *rec = heldSiteRecord(site);
    if (!rec) {
        trap(9, QStringLiteral("Subscript out of range"), proc, __LINE__);
        return false;
    }
    const QPointer<SiteState> writing(site);
    const QString siteKey = site->HostPortIDx();
    if (rec->Logging.LogFile.isEmpty()) {
        PrintMsg(siteKey, QStringLiteral("Blank log file.  Default filename used."), false);
        rec->Logging.LogFile = DefaultLogFileName(siteKey);
    }

    for (;;) {
        const QString file = rec->Logging.LogFile;
        if (!FileExists(file)) {
            // A new log begins with its header, also an empty one.
            if (!ClearFile(file)) {
                // The operator is told here; the entry is lost, and the error log says so.
                PrintMsg(siteKey, QStringLiteral("Unable to open ") + file, false);
                trap(75, QStringLiteral("Path/File access error"), proc, __LINE__);
                failingLogs().insert(siteKey);
                return false;
            }
            if (rec->Logging.LogFormat[0].isEmpty() && IsLogFileHtml(site))
                SetDefaultLogFormat(site, 2);
            if (!AppendToSoftwareLog(
                    siteKey, file,
                    ProcDynDataReplacements(site, rec->Logging.LogFormat[0], DynVarTarget::LogDocument))) {
                // A log without its header is not left behind: the next entry starts it again.
                if (QFileInfo(file).size() == 0)
                    QFile::remove(file);
                return false;
            }
        }
        if (!FileExists(file) || !IsLogFormatHtml(site) || IsLogFileHtml(site))
            break;
        // HTML entries under another extension: the log moves to the ".html" name.
        PrintMsg(siteKey,
                 QStringLiteral("HTML tags found, however, current log file has a non-html extension ") +
                     GetFileNamePart(file, 2) + QStringLiteral(".  Extension fixed."),
                 false);
        const QString htmlFile = ReplaceExtension(file, QStringLiteral(".html"));
        rec->Logging.LogFile = htmlFile;
        if (!FileExists(htmlFile))
            continue;
        const auto answer = MsgBox::show(
            MsgBox::Question, Options().AppTitle(),
            QStringLiteral("Due to the presence of HTML tags, log file extension has been changed to .html, "
                           "however, such file already exists.  Press YES to delete existing .html file or "
                           "press NO to ignore, at which case, new log entries will be appended to existing "
                           ".html file."),
            MsgBox::Yes | MsgBox::No);
        // The box let other events run: the site may have gone.
        rec = heldSiteRecord(writing.data());
        if (!rec)
            return false;
        if (answer != MsgBox::Yes)
            break;
        if (!QFile::remove(rec->Logging.LogFile)) {
            trap(70, QStringLiteral("Permission denied"), proc, __LINE__);
            break;
        }
    }

    // Entries of one batch are taken at the same moment: the same line, written in one append.
    const QString line = ProcDynDataReplacements(site, rec->Logging.LogFormat[1], DynVarTarget::LogDocument);
    if (!AppendToSoftwareLog(siteKey, rec->Logging.LogFile,
                             QStringList(qMax(1, entries), line).join(QStringLiteral("\r\n"))))
        return false; // the archives stay as they are until an entry could be written
    DoDeleteOld(site);
    return true;
}

bool CloseHtmlLog(const SiteState *site)
{
    const LocationRecord *rec = heldSiteRecord(site);
    if (!rec || !IsLogFileHtml(site) || !IsLogFormatHtml(site))
        return true;
    return AppendToSoftwareLog(site->HostPortIDx(), rec->Logging.LogFile,
                               QString::fromLatin1(HtmlLogClosing));
}

QString ArchiveName(const QString &logFile, const QDateTime &time)
{
    const QString ext = GetFileNamePart(logFile, 2);
    return GetFolderPart(logFile) + GetFileNamePart(logFile, 1) + QStringLiteral(" Archived Software Log ") +
           FormatTime(time, QStringLiteral("MMDDYYYY HHNN")) +
           (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

void DoArchive(const SiteState *site)
{
    const QString proc = QStringLiteral("DoArchive");
    const LocationRecord *rec = heldSiteRecord(site);
    if (!rec) {
        trap(9, QStringLiteral("Subscript out of range"), proc, __LINE__);
        return;
    }
    ArchiveLogFile(rec->Logging.LogFile);
}

void ArchiveLogFile(const QString &file)
{
    const QString proc = QStringLiteral("DoArchive");
    QString target = ArchiveName(file, LogClock::now());
    if (FileExists(target)) {
        const QString name = GetNextAvailFile(target, true);
        if (name.isEmpty())
            return; // every counted name is taken (logged by GetNextAvailFile)
        target = GetFolderPart(target) + name;
    }
    if (!FileExists(file)) {
        trap(53, QStringLiteral("File not found"), proc, __LINE__);
        return;
    }
    // A rename never replaces an existing file: an archive is never overwritten.
    if (!QFile::rename(file, target))
        trap(75, QStringLiteral("Path/File access error"), proc, __LINE__);
}

void DoDeleteOld(const SiteState *site)
{
    const QString proc = QStringLiteral("DoDeleteOld");
    const LocationRecord *rec = heldSiteRecord(site);
    if (!rec) {
        trap(9, QStringLiteral("Subscript out of range"), proc, __LINE__);
        return;
    }
    const qint16 days = rec->Logging.LogDelInt;
    if (days <= 0)
        return;
    const QString file = rec->Logging.LogFile;
    const QString folder = GetFolderPart(file).isEmpty() ? QStringLiteral(".") : GetFolderPart(file);
    // Only names of this log's archives (any extension, with or without the counter); other files
    // of the folder that merely begin the same way are left alone.
    const QRegularExpression archive(
        QStringLiteral("^") + QRegularExpression::escape(GetFileNamePart(file, 1)) +
            QStringLiteral(" Archived Software Log \\d{8} \\d{4}( \\(\\d+\\))?(\\.[^.]*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QDateTime now = wallClock(LogClock::now());
    // The folder is walked one name at a time: it runs after every entry of every site, and a folder
    // of many sites' archives listed whole would take memory in proportion to all of them each time.
    QDirIterator entries(folder, QDir::Files);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (!archive.match(entries.fileName()).hasMatch())
            continue;
        const QDateTime written =
            archiveTimeReader() ? archiveTimeReader()(path) : SystemServices::fileModified(path);
        if (!written.isValid()) {
            // Without its time the age of an archive is unknown: it is kept.
            WriteErrorLog(QStringLiteral("The time of ") + path +
                          QStringLiteral(" cannot be read; the archive is kept."));
            continue;
        }
        if (wallClock(written).addSecs(qint64(days) * 24 * 3600) < now && !QFile::remove(path))
            trap(70, QStringLiteral("Permission denied"), proc, __LINE__);
    }
}

void SetArchiveTimeReader(std::function<QDateTime(const QString &)> reader)
{
    archiveTimeReader() = std::move(reader);
}
