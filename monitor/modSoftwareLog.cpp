#include "modSoftwareLog.h"

#include "ArchiveIndex.h"
#include "Background.h"
#include "EventList.h"
#include "LogBacklog.h"
#include "LogClock.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "SystemServices.h"
#include "modDynVars.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace {
const QString ModuleName = QStringLiteral("modSoftwareLog");

void trap(int number, const QString &description, const QString &procedure, int line)
{
    TrapError(number, description, procedure, QStringLiteral("Module"), ModuleName, line);
}

void writeNotes(const QStringList &notes)
{
    for (const QString &n : notes)
        WriteErrorLog(n);
}

// The sites whose log could not be written at the last try: a failure is told once per run of
// failures, and again once an entry was written and the log fails anew.
QSet<QString> &failingLogs()
{
    static QSet<QString> keys;
    return keys;
}

// The sites whose last entry was cut to MaxLogEntryChars: told once per run of cut entries.
QSet<QString> &cutLogs()
{
    static QSet<QString> keys;
    return keys;
}

// The outcome of a write into a site's log: a failure is told in the event list (under the site's
// key) and the error log once, until a write for that site succeeds again.
void tellWrite(const QString &siteKey, const QString &file, const QString &reason)
{
    if (reason.isEmpty()) {
        failingLogs().remove(siteKey);
        return;
    }
    if (failingLogs().contains(siteKey))
        return;
    failingLogs().insert(siteKey);
    const QString msg = QStringLiteral("The software log \"") + file +
                        QStringLiteral("\" could not be written (") + reason +
                        QStringLiteral("); its entries are lost until it can be written again.");
    PrintMsg(siteKey, msg, false);
    WriteErrorLog(siteKey + QStringLiteral(": ") + msg);
}

// The template expanded for the log, cut to MaxLogEntryChars (said once per run of cut entries; a
// header that fits does not end the run, an entry that fits does).
enum class Expanded { Entry, Header };
QString expand(const SiteState *site, const QString &siteKey, const QString &templateText, Expanded what)
{
    QString text = ProcDynDataReplacements(site, templateText, DynVarTarget::LogDocument);
    if (text.size() <= MaxLogEntryChars) {
        if (what == Expanded::Entry)
            cutLogs().remove(siteKey);
        return text;
    }
    text.truncate(MaxLogEntryChars);
    if (!cutLogs().contains(siteKey)) {
        cutLogs().insert(siteKey);
        PrintMsg(
            siteKey,
            QStringLiteral("A software-log entry was longer than %1 characters; it was cut to that length.")
                .arg(MaxLogEntryChars),
            false);
    }
    return text;
}

// The record of a site that the table holds, else null.
template <typename Site> auto heldSiteRecord(Site *site) -> decltype(site->Record())
{
    return SiteInTable(site) ? site->Record() : nullptr;
}

// The queue of the deletion of old archives in a log's folder: beside the folder's log work, so
// that an entry never waits for a look at the archives.
QString cleanUpQueue(const QString &file)
{
    return QStringLiteral("old software-log archives in ") + ArchiveIndex::folderOf(file);
}

// The logs whose clean-up waits in its queue: an entry while one waits asks for no other.
QSet<QString> &pendingCleanUps()
{
    static QSet<QString> files;
    return files;
}

void runCleanUp(const QString &file, int days, QObject *listener, std::function<void()> done)
{
    const QDateTime now = LogClock::now();
    Background::run<QStringList>(
        listener, cleanUpQueue(file),
        [file, days, now] {
            QStringList notes;
            ArchiveIndex::deleteOld(file, days, now, &notes);
            return notes;
        },
        [done = std::move(done)](const QStringList &notes) {
            writeNotes(notes);
            if (done)
                done();
        });
}

void cleanUpAfterEntry(const QString &file, int days)
{
    if (days <= 0 || pendingCleanUps().contains(file))
        return;
    pendingCleanUps().insert(file);
    runCleanUp(file, days, QCoreApplication::instance(), [file] { pendingCleanUps().remove(file); });
}

// One entry on its way into the log: it sends the file work to the folder's worker and makes, on
// the UI thread, what the work comes back for (a header, the move to an ".html" name with its
// question). It goes once the entry is written or given up; a listener that went takes it along.
class EntryWriter : public QObject
{
public:
    EntryWriter(SiteState *site, LogEntryPtr entry, QObject *listener,
                std::function<void(const LogWriteDone &)> done)
        : QObject(listener), m_site(site), m_entry(std::move(entry)), m_done(std::move(done))
    {}

    void start()
    {
        LocationRecord *rec = heldSiteRecord(m_site.data());
        if (!rec) {
            trap(9, QStringLiteral("Subscript out of range"), QStringLiteral("WriteLogEntry"), __LINE__);
            finish({});
            return;
        }
        if (rec->Logging.LogFile.isEmpty()) {
            // Blank stands for the site's default file: the same one every time (a workspace keeps a
            // default path it cannot hold as blank), named without a look at the disk.
            PrintMsg(m_entry->siteKey, QStringLiteral("Blank log file.  Default filename used."), false);
            rec->Logging.LogFile = DefaultLogFilePath(m_entry->siteKey);
        }
        submit();
    }

private:
    void submit()
    {
        const LocationRecord *rec = heldSiteRecord(m_site.data());
        if (!rec) {
            finish({});
            return;
        }
        LogFileWork::EntryWrite w;
        w.file = rec->Logging.LogFile;
        w.header = m_header;
        w.lines = m_entry->lines();
        w.htmlUnderOtherName = IsLogFormatHtml(m_site) && !IsLogFileHtml(m_site);
        w.removeFirst = m_removeFirst;
        m_removeFirst = false;
        Background::run<LogFileWork::EntryResult>(
            this, LogQueue(w.file), [w] { return LogFileWork::writeEntry(w); },
            [this, file = w.file, days = rec->Logging.LogDelInt](const LogFileWork::EntryResult &r) {
                handle(file, days, r);
            });
    }

    void handle(const QString &file, int deleteAfterDays, const LogFileWork::EntryResult &r)
    {
        writeNotes(r.notes);
        const QString &key = m_entry->siteKey;
        switch (r.outcome) {
        case LogFileWork::EntryResult::Written:
            tellWrite(key, file, QString());
            // Old archives go once an entry could be written (never on a full disk).
            cleanUpAfterEntry(file, deleteAfterDays);
            finish({true, file, r.after});
            return;
        case LogFileWork::EntryResult::NotCreated:
            // The operator is told here; the entry is lost, and the error log says so.
            PrintMsg(key, QStringLiteral("Unable to open ") + file, false);
            failingLogs().insert(key);
            finish({});
            return;
        case LogFileWork::EntryResult::NotWritten:
            tellWrite(key, file, r.reason);
            finish({});
            return;
        case LogFileWork::EntryResult::NewLog:
            beginLog();
            return;
        case LogFileWork::EntryResult::HtmlName:
            moveToHtmlName(file, r.htmlFileExists);
            return;
        }
    }

    // A new log begins with its header; a log named ".html" without a header template gets the
    // HTML templates, and the entry is taken again in their form.
    void beginLog()
    {
        const LocationRecord *rec = heldSiteRecord(m_site.data());
        if (!rec) {
            finish({});
            return;
        }
        if (rec->Logging.LogFormat[0].isEmpty() && IsLogFileHtml(m_site)) {
            SetDefaultLogFormat(m_site, 2);
            m_entry->line = expand(m_site, m_entry->siteKey, rec->Logging.LogFormat[1], Expanded::Entry);
        }
        m_header = expand(m_site, m_entry->siteKey, rec->Logging.LogFormat[0], Expanded::Header);
        submit();
    }

    // HTML entries under another extension: the log moves to the ".html" name.
    void moveToHtmlName(const QString &file, bool htmlFileExists)
    {
        LocationRecord *rec = heldSiteRecord(m_site.data());
        if (!rec) {
            finish({});
            return;
        }
        PrintMsg(m_entry->siteKey,
                 QStringLiteral("HTML tags found, however, current log file has a non-html extension ") +
                     GetFileNamePart(file, 2) + QStringLiteral(".  Extension fixed."),
                 false);
        rec->Logging.LogFile = ReplaceExtension(file, QStringLiteral(".html"));
        if (!htmlFileExists) {
            submit();
            return;
        }
        const QPointer<EntryWriter> self(this);
        const auto answer = MsgBox::show(
            MsgBox::Question, Options().AppTitle(),
            QStringLiteral("Due to the presence of HTML tags, log file extension has been changed to .html, "
                           "however, such file already exists.  Press YES to delete existing .html file or "
                           "press NO to ignore, at which case, new log entries will be appended to existing "
                           ".html file."),
            MsgBox::Yes | MsgBox::No);
        // The box let other events run: the site, or whoever waits for the entry, may have gone.
        if (!self)
            return;
        m_removeFirst = answer == MsgBox::Yes;
        submit();
    }

    void finish(const LogWriteDone &result)
    {
        if (m_done)
            m_done(result);
        deleteLater();
    }

    QPointer<SiteState> m_site;
    LogEntryPtr m_entry;
    std::function<void(const LogWriteDone &)> m_done;
    std::optional<QString> m_header;
    bool m_removeFirst = false;
};
} // namespace

LogEntry::~LogEntry() = default;

QString LogEntry::lines() const
{
    return count <= 1 ? line : QStringList(count, line).join(QStringLiteral("\r\n"));
}

LogEntryPtr TakeLogEntry(SiteState *site, int entries)
{
    const LocationRecord *rec = heldSiteRecord(site);
    if (!rec)
        return nullptr;
    const QString key = site->HostPortIDx();
    // A blank log file name becomes the default one in the data folder when the entry is written.
    const QString file =
        rec->Logging.LogFile.isEmpty() ? Options().DataFolder() + QLatin1Char('/') : rec->Logging.LogFile;
    auto entry = std::make_shared<LogEntry>();
    entry->siteKey = key;
    entry->count = qMax(1, entries);
    // Entries of one batch are taken at the same moment: the same line, written in one append.
    entry->line = expand(site, key, rec->Logging.LogFormat[1], Expanded::Entry);
    entry->waiting = LogBacklog::take(ArchiveIndex::folderOf(file), entry->line.size(), key);
    if (!entry->waiting)
        return nullptr;
    return entry;
}

QString LogQueue(const QString &file)
{
    return QStringLiteral("software logs in ") + ArchiveIndex::folderOf(file);
}

void WriteLogEntry(SiteState *site, LogEntryPtr entry, QObject *listener,
                   std::function<void(const LogWriteDone &)> done)
{
    (new EntryWriter(site, std::move(entry), listener, std::move(done)))->start();
}

void ReadLogForDelivery(const QString &file, bool closeHtml, QObject *listener,
                        std::function<void(const LogFileWork::DeliveryRead &)> done)
{
    Background::run<LogFileWork::DeliveryRead>(
        listener, LogQueue(file), [file, closeHtml] { return LogFileWork::readForDelivery(file, closeHtml); },
        std::move(done));
}

QString ArchiveName(const QString &logFile, const QDateTime &time)
{
    const QString ext = GetFileNamePart(logFile, 2);
    return GetFolderPart(logFile) + GetFileNamePart(logFile, 1) + QStringLiteral(" Archived Software Log ") +
           FormatTime(time, QStringLiteral("MMDDYYYY HHNN")) +
           (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

void ArchiveLogFile(const QString &file, QObject *listener, std::function<void()> done)
{
    const QString target = ArchiveName(file, LogClock::now());
    Background::run<QStringList>(
        listener, LogQueue(file), [file, target] { return LogFileWork::archive(file, target); },
        [done = std::move(done)](const QStringList &notes) {
            writeNotes(notes);
            if (done)
                done();
        });
}

namespace {
// The record of a site the table holds; else the error is logged as the procedure's, done runs at
// once, and null.
const LocationRecord *recordFor(const SiteState *site, const QString &procedure,
                                const std::function<void()> &done)
{
    const LocationRecord *rec = heldSiteRecord(site);
    if (!rec) {
        trap(9, QStringLiteral("Subscript out of range"), procedure, __LINE__);
        if (done)
            done();
    }
    return rec;
}
} // namespace

void DoArchive(const SiteState *site, QObject *listener, std::function<void()> done)
{
    if (const LocationRecord *rec = recordFor(site, QStringLiteral("DoArchive"), done))
        ArchiveLogFile(rec->Logging.LogFile, listener, std::move(done));
}

void DoDeleteOld(const SiteState *site, QObject *listener, std::function<void()> done)
{
    if (const LocationRecord *rec = recordFor(site, QStringLiteral("DoDeleteOld"), done))
        runCleanUp(rec->Logging.LogFile, rec->Logging.LogDelInt, listener, std::move(done));
}

void AfterArchiveCleanUps(const QString &file, QObject *listener, std::function<void()> done)
{
    Background::run<bool>(
        listener, cleanUpQueue(file), [] { return true; },
        [done = std::move(done)](bool) {
            if (done)
                done();
        });
}

void ReadLogStatus(const QString &file, QObject *listener,
                   std::function<void(const PlainFile::Status &)> done)
{
    Background::run<PlainFile::Status>(
        listener, LogQueue(file), [file] { return PlainFile::status(file); }, std::move(done));
}

void SetArchiveTimeReader(std::function<QDateTime(const QString &)> reader)
{
    ArchiveIndex::setTimeReader(std::move(reader));
}
