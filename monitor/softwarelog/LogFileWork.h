// The file work of the software logs, as the worker of a log's folder does it: writing an entry
// (with the header of a new or empty log), a delivery's archive that takes the log's place (with
// the closing line of an HTML log) and its read, and the archive at the size limit. (The deletion of old archives is
// ArchiveIndex's, on a queue of its own.) The texts come made from the UI thread, the header of a
// new log with them, so that an entry is written without the site; the one decision that needs
// the operator (the move of HTML entries to an ".html" name and its question) goes back to the UI
// thread as an outcome; lines for the error log come back as notes. Only ordinary files are
// written or read: a path that names a FIFO, a device or a folder is refused without waiting.
#pragma once
#include "PlainFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace LogFileWork {

// A log begun with the HTML templates in place of the site's own: its header and the entry's
// lines in their form.
struct HtmlStart
{
    QString header;
    QString lines;
};

struct EntryWrite
{
    QString file;
    QString header;                  // the expanded header, written first into a missing or empty log
    QString lines;                   // the entry's lines, joined by CR LF
    std::optional<HtmlStart> html;   // a new log begins with these instead (a header template
                                     // that is empty, and a log named ".html")
    bool htmlUnderOtherName = false; // HTML entries and a name without an HTML extension
    bool removeFirst = false;        // the file goes first (the operator chose a fresh .html file)
    bool closedForArchive = false;   // an HTML log that its deliveries close: one that ends with its
                                     // closing line was left closed without its archive, and is
                                     // opened again before the entry
};

struct EntryResult
{
    enum Outcome {
        Written,
        HtmlName,   // the log exists under a non-HTML name: the UI thread moves it to ".html"
        NotCreated, // a missing log could not be made
        NotWritten, // the header or the entry could not be written (reason)
    };
    Outcome outcome = Written;
    QString reason;
    bool htmlFileExists = false; // HtmlName: an ordinary file of the ".html" name exists
    bool begunAsHtml = false;    // the log was begun with the HTML templates (EntryWrite::html)
    bool reopened = false;       // the log's closing line was taken back (EntryWrite::closedForArchive)
    PlainFile::Status after;     // the log once the work was done
    QStringList notes;           // lines for the error log
};

EntryResult writeEntry(const EntryWrite &w);

// A delivery's file work, archive first: the log is renamed to its archive, an HTML log's closing
// line goes onto the archive (never onto the live log), and the archive is read for the delivery.
// A log that could not be closed or read is not delivered yet, nor archived: the reason says why,
// and the log is left as it was (its archive is taken back). An archive that could not be made
// leaves the live log as it was; the log is delivered all the same, closed in the text only.
struct DeliveryRead
{
    QString closeError;   // the closing line could not be written (the log is not read then)
    QString readError;    // the log could not be read
    QString text;         // the whole log (an empty log reads as empty text, without a reason)
    bool stopped = false; // the program ended before the read was done: nothing to deliver, but
                          // the log is archived all the same
    QString archived;     // the archive the log went to (empty: it was not archived)
    QString archiveError; // why the archive could not be made (the log goes on as it was)
    bool reopened = false; // the log was found ending with its closing line, which was taken back
    QStringList notes;     // lines for the error log
    bool read() const { return closeError.isEmpty() && readError.isEmpty() && !stopped; }
    bool toArchive() const { return closeError.isEmpty() && readError.isEmpty(); }
};
struct DeliveryFile
{
    QString file;
    QString archiveName;   // the archive's name (or the next free one with a counter)
    bool closeHtml = false; // an HTML log: its archive ends with the closing line
    QString header;        // written first into the archive of an empty HTML log, as an entry would
    bool keepText = false; // the text is decoded (else only read through: a log only archived)
};
// stop is asked while the log is read: a read the program's end overtakes ends early.
DeliveryRead archiveAndRead(const DeliveryFile &d, const std::function<bool()> &stop);

// Takes back the closing line of an HTML log found ending with it (an older file, another
// program's, or one closed by an older version of this program and left so): the reason on
// failure, and *cut tells whether it was there.
QString reopen(const QString &file, bool *cut);
// What the event list and the error log say of such a log.
QString reopenedText(const QString &file);

// Test-only: when the environment variable QARN_TEST_KILL_AT names this step of a delivery
// ("read", "renamed", "closed", "handedover"), the process kills itself there, as a kill would.
void killPointForTests(const char *step);

// Renames the log to the archive name (or the next free one with a counter; an archive is never
// overwritten). archived: the path it went to (empty when it did not); notes: lines for the error
// log.
struct Archived
{
    QString archived;
    QStringList notes;
    QString reason; // why it did not, as the operator is told
};
Archived archive(const QString &file, const QString &archiveName);
// The same without noting the archive among the old archives to delete.
Archived renameToArchive(const QString &file, const QString &archiveName);

} // namespace LogFileWork
