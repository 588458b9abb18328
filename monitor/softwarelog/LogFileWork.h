// The file work of the software logs, as the worker of a log's folder does it: writing an entry
// (with the header of a new or empty log), the read of a log for its delivery (with the closing
// line of an HTML log) and the archive that takes the log's place. (The deletion of old archives is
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

// A log that could not be closed or read is not delivered yet, nor archived: the reason says why,
// and the log is left as it was (a closing line already written is taken back).
struct DeliveryRead
{
    QString closeError;   // the closing line could not be written (the log is not read then)
    QString readError;    // the log could not be read
    QString text;         // the whole log (an empty log reads as empty text, without a reason)
    bool stopped = false; // the program ended before the read was done: nothing to deliver, but
                          // the log, closed, is archived all the same
    bool read() const { return closeError.isEmpty() && readError.isEmpty() && !stopped; }
    bool toArchive() const { return closeError.isEmpty() && readError.isEmpty(); }
};
// Appends the closing line of an HTML log when closeHtml, then reads the whole log (decoded into
// text when keepText; otherwise only read through, so that a log that cannot be read is known).
// stop is asked while the log is read: a read the program's end overtakes ends early.
DeliveryRead closeAndRead(const QString &file, bool closeHtml, bool keepText,
                          const std::function<bool()> &stop);

// Renames the log to the archive name (or the next free one with a counter; an archive is never
// overwritten). archived: the path it went to (empty when it did not); notes: lines for the error
// log.
struct Archived
{
    QString archived;
    QStringList notes;
};
Archived archive(const QString &file, const QString &archiveName);

} // namespace LogFileWork
