#include "modSoftwareLog.h"

#include "ArchiveIndex.h"
#include "Background.h"
#include "EventList.h"
#include "LogBacklog.h"
#include "LogClock.h"
#include "LogIdentity.h"
#include "LogWorkLedger.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "SystemServices.h"
#include "modDynVars.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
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

// The sites whose last header was cut: every entry makes its header, so a header that is too long
// is told once per run of cut headers.
QSet<QString> &cutHeaders()
{
    static QSet<QString> keys;
    return keys;
}

// The template expanded for the log (in the HTML forms or the plain ones when html is given),
// cut to MaxLogEntryChars (said once per run of cut entries, and once per run of cut headers: a
// header that fits does not end the run of entries, an entry that fits does).
enum class Expanded { Entry, Header };
QString expand(const SiteState *site, const QString &siteKey, const QString &templateText, Expanded what,
               std::optional<bool> html = std::nullopt)
{
    QString text = html ? ProcDynDataReplacements(site, templateText, DynVarTarget::LogDocument, *html)
                        : ProcDynDataReplacements(site, templateText, DynVarTarget::LogDocument);
    QSet<QString> &run = what == Expanded::Entry ? cutLogs() : cutHeaders();
    if (text.size() <= MaxLogEntryChars) {
        run.remove(siteKey);
        return text;
    }
    text.truncate(MaxLogEntryChars);
    if (!run.contains(siteKey)) {
        run.insert(siteKey);
        PrintMsg(
            siteKey,
            QStringLiteral("A software-log entry was longer than %1 characters; it was cut to that length.")
                .arg(MaxLogEntryChars),
            false);
    }
    return text;
}

QString repeated(const QString &line, int count)
{
    return count <= 1 ? line : QStringList(count, line).join(QStringLiteral("\r\n"));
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
    return QStringLiteral("old software-log archives in ") + LogIdentity::known(file).folder;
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

// One entry on its way into the log: it sends the file work to the folder's worker, and asks the
// operator on the UI thread when the log moves to an ".html" name. The entry is its own from the
// moment it was taken: it keeps the writer, not the site, and the writer goes once the entry is
// written or given up, whatever became of the site (let go by a workspace load, Remove Location or
// the end) or of whoever waited for it. While the site's table holds it, the entry goes into the
// log the site names then and the site's settings follow what the writing did; afterwards into the
// log it named when the entry was taken.
class EntryWriter : public QObject
{
public:
    EntryWriter(SiteState *site, LogEntryPtr entry, QObject *listener,
                std::function<void(const LogWriteDone &)> done)
        : QObject(QCoreApplication::instance()), m_site(site), m_listener(listener),
          m_entry(std::move(entry)), m_done(std::move(done))
    {}

    void start()
    {
        QString &file = m_entry->file;
        LocationRecord *rec = heldSiteRecord(m_site.data());
        if (rec)
            file = rec->Logging.LogFile;
        if (file.isEmpty()) {
            // Blank stands for the site's default file: the same one every time (a workspace keeps a
            // default path it cannot hold as blank), named without a look at the disk.
            PrintMsg(m_entry->siteKey, QStringLiteral("Blank log file.  Default filename used."), false);
            file = DefaultLogFilePath(m_entry->siteKey);
            if (rec)
                rec->Logging.LogFile = file;
        }
        submit();
    }

private:
    // The site's record while its table holds the site, else null (for good: a site let go does not
    // come back).
    LocationRecord *siteRecord()
    {
        LocationRecord *rec = heldSiteRecord(m_site.data());
        if (!rec)
            m_site = nullptr;
        return rec;
    }

    void submit()
    {
        if (const LocationRecord *rec = siteRecord())
            m_entry->file = rec->Logging.LogFile;
        const QString &file = m_entry->file;
        LogFileWork::EntryWrite w;
        w.name = file;
        w.header = m_entry->header;
        w.lines = m_entry->lines();
        const QString ext = GetFileNamePart(file, 2).toLower();
        const bool htmlName = ext == QLatin1String("html") || ext == QLatin1String("htm");
        if (m_entry->html && htmlName)
            w.html =
                LogFileWork::HtmlStart{m_entry->html->header, repeated(m_entry->html->lines, m_entry->count)};
        w.htmlUnderOtherName = m_entry->htmlFormat && !htmlName;
        w.closedForArchive = m_entry->htmlFormat && htmlName;
        w.removeFirst = m_removeFirst;
        m_removeFirst = false;
        // Until the worker has it on disk, the entry is in the ledger: what the end finds there is
        // counted as lost, with the reason its write failed or with none when it never ran.
        const quint64 id = LogWorkLedger::entriesHanded(file, m_entry->count);
        const bool started = LogIdentity::run<LogFileWork::EntryResult>(
            this, file,
            [w, id](const QString &physical) mutable {
                w.file = physical; // the file the name means: the one this queue writes
                LogFileWork::EntryResult r = LogFileWork::writeEntry(w);
                switch (r.outcome) {
                case LogFileWork::EntryResult::Written:
                    LogWorkLedger::entriesSettled(id);
                    break;
                case LogFileWork::EntryResult::NotCreated:
                case LogFileWork::EntryResult::NotWritten:
                    LogWorkLedger::entriesFailed(id, r.reason);
                    break;
                case LogFileWork::EntryResult::HtmlName:
                    // Still to be written, once the operator has answered.
                    LogWorkLedger::entriesAwaitAnswer(id);
                    break;
                }
                return r;
            },
            [this, id](const LogFileWork::EntryResult &r) { handle(id, r); }, Background::AtEnd::Finish);
        if (!started) {
            LogWorkLedger::entriesSettled(id);
            WriteErrorLog(m_entry->siteKey + QStringLiteral(": ") +
                          LogWorkLedger::lostEntriesText(file, m_entry->count, QString()));
            finish({});
        }
    }

    void handle(quint64 id, const LogFileWork::EntryResult &r)
    {
        writeNotes(r.notes);
        const QString &key = m_entry->siteKey;
        const QString &file = m_entry->file;
        switch (r.outcome) {
        case LogFileWork::EntryResult::Written:
            tellWrite(key, file, QString());
            if (r.reopened) {
                const QString msg = LogFileWork::reopenedText(file);
                PrintMsg(key, msg, false);
                WriteErrorLog(key + QStringLiteral(": ") + msg);
            }
            if (r.begunAsHtml && siteRecord() && siteRecord()->Logging.LogFormat[0].isEmpty() &&
                IsLogFileHtml(m_site))
                SetDefaultLogFormat(m_site, 2); // the log was begun with the HTML templates
            // Old archives go once an entry could be written (never on a full disk), from the folder
            // where the log's archives are made: beside its file.
            cleanUpAfterEntry(r.file, m_entry->deleteAfterDays);
            finish({true, file, r.after});
            return;
        case LogFileWork::EntryResult::NotCreated:
            // The operator is told here; the entry is lost, and the error log says so.
            PrintMsg(key, QStringLiteral("Unable to open ") + file, false);
            failingLogs().insert(key);
            LogWorkLedger::entriesSettled(id);
            finish({});
            return;
        case LogFileWork::EntryResult::NotWritten:
            tellWrite(key, file, r.reason);
            LogWorkLedger::entriesSettled(id);
            finish({});
            return;
        case LogFileWork::EntryResult::HtmlName:
            moveToHtmlName(id, r.htmlFileExists);
            return;
        }
    }

    // HTML entries under another extension: the log moves to the ".html" name. Until they go to
    // it, the entries stay in the ledger as waiting for the operator's answer.
    void moveToHtmlName(quint64 id, bool htmlFileExists)
    {
        QString &file = m_entry->file;
        PrintMsg(m_entry->siteKey,
                 QStringLiteral("HTML tags found, however, current log file has a non-html extension ") +
                     GetFileNamePart(file, 2) + QStringLiteral(".  Extension fixed."),
                 false);
        file = ReplaceExtension(file, QStringLiteral(".html"));
        if (LocationRecord *rec = siteRecord())
            rec->Logging.LogFile = file;
        if (!htmlFileExists) {
            LogWorkLedger::entriesSettled(id);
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
        if (!self)
            return; // the program ended meanwhile
        // Handed to the folder again, under the ".html" name.
        LogWorkLedger::entriesSettled(id);
        m_removeFirst = answer == MsgBox::Yes;
        // The box let other events run: a site let go meanwhile no longer names the log, and the
        // entry goes into the file the operator was asked about.
        submit();
    }

    void finish(const LogWriteDone &result)
    {
        if (m_entry->waiting)
            m_entry->waiting->release(result.written);
        if (m_done && m_listener)
            m_done(result);
        deleteLater();
    }

    QPointer<SiteState> m_site;
    QPointer<QObject> m_listener;
    LogEntryPtr m_entry;
    std::function<void(const LogWriteDone &)> m_done;
    bool m_removeFirst = false;
};
} // namespace

LogEntry::~LogEntry() = default;

QString LogEntry::lines() const
{
    return repeated(line, count);
}

namespace {
bool beginsWithHtmlTemplates(SiteState *site, const LogSettings &log)
{
    return log.LogFormat[0].isEmpty() && (log.LogFile.isEmpty() || IsLogFileHtml(site));
}
} // namespace

QString TakeLogHeader(SiteState *site)
{
    const LocationRecord *rec = heldSiteRecord(site);
    if (!rec)
        return {};
    const LogSettings &log = rec->Logging;
    const QString key = site->HostPortIDx();
    if (beginsWithHtmlTemplates(site, log))
        return expand(site, key, DefaultLogHeader(2), Expanded::Header, true);
    return expand(site, key, log.LogFormat[0], Expanded::Header);
}

LogEntryPtr TakeLogEntry(SiteState *site, int entries)
{
    const LocationRecord *rec = heldSiteRecord(site);
    if (!rec)
        return nullptr;
    const LogSettings &log = rec->Logging;
    const QString key = site->HostPortIDx();
    auto entry = std::make_shared<LogEntry>();
    entry->siteKey = key;
    entry->file = log.LogFile;
    entry->count = qMax(1, entries);
    entry->deleteAfterDays = log.LogDelInt;
    entry->htmlFormat = IsLogFormatHtml(site);
    // Entries of one batch are taken at the same moment: the same line, written in one append. The
    // header is made with it, so that a new log is begun without the site.
    entry->line = expand(site, key, log.LogFormat[1], Expanded::Entry);
    entry->header = expand(site, key, log.LogFormat[0], Expanded::Header);
    // A log named ".html" (the default name is one) whose header template is empty takes the HTML
    // templates when this entry begins it.
    if (beginsWithHtmlTemplates(site, log))
        entry->html = LogFileWork::HtmlStart{expand(site, key, DefaultLogHeader(2), Expanded::Header, true),
                                             expand(site, key, DefaultLogLine(2), Expanded::Header, true)};
    qint64 chars = entry->line.size() + entry->header.size();
    if (entry->html)
        chars += entry->html->header.size() + entry->html->lines.size();
    // A blank log file name becomes the default one in the data folder when the entry is written.
    const QString file = log.LogFile.isEmpty() ? DefaultLogFilePath(key) : log.LogFile;
    entry->waiting = LogBacklog::take(LogIdentity::known(file).folder, chars, key);
    if (!entry->waiting)
        return nullptr;
    return entry;
}

QString LogQueue(const QString &file)
{
    return LogIdentity::queueOf(LogIdentity::known(file));
}

void WriteLogEntry(SiteState *site, LogEntryPtr entry, QObject *listener,
                   std::function<void(const LogWriteDone &)> done)
{
    (new EntryWriter(site, std::move(entry), listener, std::move(done)))->start();
}

QString ArchiveName(const QString &logFile, const QDateTime &time)
{
    const QString ext = GetFileNamePart(logFile, 2);
    return GetFolderPart(logFile) + GetFileNamePart(logFile, 1) + QStringLiteral(" Archived Software Log ") +
           FormatTime(time, QStringLiteral("MMDDYYYY HHNN")) +
           (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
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

void DoDeleteOld(const SiteState *site, QObject *listener, std::function<void()> done)
{
    if (const LocationRecord *rec = recordFor(site, QStringLiteral("DoDeleteOld"), done))
        runCleanUp(LogIdentity::known(rec->Logging.LogFile).file, rec->Logging.LogDelInt, listener,
                   std::move(done));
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
    LogIdentity::run<PlainFile::Status>(
        listener, file, [](const QString &physical) { return PlainFile::status(physical); }, std::move(done));
}

void SetArchiveTimeReader(std::function<QDateTime(const QString &)> reader)
{
    ArchiveIndex::setTimeReader(std::move(reader));
}
