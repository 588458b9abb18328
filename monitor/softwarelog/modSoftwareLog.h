// The software log of a site: an entry taken at its time and written by the worker of the log's
// folder (with the header on a new or empty file and the repair of a wrong extension), the archive
// that takes the log's place and the deletion of old archives (its formats and templates are in
// LogFormats; a delivery's close, read and archive are LogDelivery's). The site's log cycle
// decides when these run (SoftwareLogCycle).
//
// The texts of an entry are made on the UI thread from the site's record; the file work runs on
// the worker of the log's folder (Background, one queue per folder: a folder that stops answering
// holds back only the logs that live there; it runs one piece at a time), and its outcome
// comes back to the UI thread, to the object that waits for it while that object lives. An entry
// once taken is written whatever becomes of its site; at the end of the program the entries still
// queued are written within the end's bounded wait, and those that a folder did not take (it did
// not answer, or its write failed and the failure could not be told any more) are counted in the
// error log, per log, with the reason (LogWorkLedger).
#pragma once
#include "LogFileWork.h"
#include "LogFormats.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class SiteState;
namespace LogBacklog {
class Ticket;
}

// The longest entry (and header) a software log takes, in characters (the file's bytes): a
// template that repeats a long variable many times would otherwise write megabytes per entry.
// A longer one is cut to this length, and the event list says so once per site per run of cut
// entries.
inline constexpr qsizetype MaxLogEntryChars = 64 * 1024;

// An entry as the site's data stood when it was taken, waiting for its log's folder. It carries
// what its writing needs without the site: the log it was taken for, the header of a log it
// begins, and how old archives go after it.
struct LogEntry
{
    QString siteKey;
    QString file;            // the site's log file when taken (blank: the default one); then where it goes
    QString line;            // the expanded line template
    QString header;          // the expanded header template, written first when the entry begins the log
    int count = 1;           // entries of one batch: the same line, written in one append
    bool htmlFormat = false; // the site's header template was an HTML one
    // Header and line in the HTML templates, for a log named ".html" whose header template is empty:
    // it takes those templates when this entry begins it.
    std::optional<LogFileWork::HtmlStart> html;
    int deleteAfterDays = 0; // the site's LogDelInt
    std::unique_ptr<LogBacklog::Ticket> waiting;
    ~LogEntry();
    // The lines as they go into the file.
    QString lines() const;
};
using LogEntryPtr = std::shared_ptr<LogEntry>;

// Takes `entries` entries of the site now (one batch). Null when the site's table no longer holds
// it, or when the entries already waiting for its log's folder fill their bound (the entry is
// dropped and the event list says so).
LogEntryPtr TakeLogEntry(SiteState *site, int entries = 1);
// The header, expanded now, that an entry of the site would write first into a new or empty log
// (empty when the site's table no longer holds it).
QString TakeLogHeader(SiteState *site);

// The queue of the folder of a log file, as far as the file is known now (LogIdentity::known): its
// file work runs there, in order, one piece at a time (each log known by its file, however named).
QString LogQueue(const QString &file);

// Writes a taken entry into the site's log: a missing file is created first with its header; an
// HTML log under another extension is moved to the ".html" name (a question box decides about an
// existing file of that name). Old archives are then deleted (DoDeleteOld). While its table holds
// the site (null: none) the entry goes into the log the site names, and the site's settings follow
// the writing; a site let go meanwhile (or before) changes nothing, and the entry goes into the log
// it was taken for. Messages name the site by the key it had when the entry began. A log that cannot be
// written is told once (event list under the site's key, and the error log) until an entry for that site is
// written again. done runs on the UI thread with whether the entry was written and the log as it was then,
// while listener lives.
struct LogWriteDone
{
    bool written = false;
    QString file;          // the log file the entry went into
    PlainFile::Status log; // its state after the entry
};
void WriteLogEntry(SiteState *site, LogEntryPtr entry, QObject *listener,
                   std::function<void(const LogWriteDone &)> done);

// The archive name of a log file at a time, without the counter that keeps it unique:
// "<name> Archived Software Log MMDDYYYY HHNN.<ext>" in the log's folder.
QString ArchiveName(const QString &logFile, const QDateTime &time);
// Deletes the site's archives last written more than LogDelInt days ago, in the folder where they
// are made (beside the file the log's name means, once that is known). LogDelInt of 0 or below
// deletes nothing, and an archive whose time cannot be read is kept. An entry that was written
// asks for the same (one request at a time per log); it runs on a queue of its own beside the
// folder's log work, so that no entry waits for it.
void DoDeleteOld(const SiteState *site, QObject *listener, std::function<void()> done);
// done runs once the deletions of old archives asked for so far in the folder of file have run.
void AfterArchiveCleanUps(const QString &file, QObject *listener, std::function<void()> done);
// The state of the log file, read on its folder's worker.
void ReadLogStatus(const QString &file, QObject *listener,
                   std::function<void(const PlainFile::Status &)> done);

// Test hook: how the last-write time of an archive is read (invalid: cannot be read).
void SetArchiveTimeReader(std::function<QDateTime(const QString &path)> reader);
