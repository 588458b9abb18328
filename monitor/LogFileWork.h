// The file work of the software logs, as the worker of a log's folder does it: writing an entry
// (with the header of a new log), the read of a log for its delivery (with the closing line of an
// HTML log) and the archive that takes the log's place. (The deletion of old archives is
// ArchiveIndex's, on a queue of its own.) The texts come made from the UI thread,
// and every decision that needs the site or the operator (the HTML templates of a new log, the
// move of HTML entries to an ".html" name and its question) goes back to the UI thread as an
// outcome; lines for the error log come back as notes. Only ordinary files are written or read: a
// path that names a FIFO, a device or a folder is refused without waiting.
#pragma once
#include "PlainFile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace LogFileWork {

struct EntryWrite
{
    QString file;
    std::optional<QString> header;   // the expanded header; without it a new log is not begun
    QString lines;                   // the entry's lines, joined by CR LF
    bool htmlUnderOtherName = false; // HTML entries and a name without an HTML extension
    bool removeFirst = false;        // the file goes first (the operator chose a fresh .html file)
};

struct EntryResult
{
    enum Outcome {
        Written,
        NewLog,     // the log is missing: the UI thread makes its header (and may change templates)
        HtmlName,   // the log exists under a non-HTML name: the UI thread moves it to ".html"
        NotCreated, // a missing log could not be made
        NotWritten, // the header or the entry could not be written (reason)
    };
    Outcome outcome = Written;
    QString reason;
    bool htmlFileExists = false; // HtmlName: an ordinary file of the ".html" name exists
    PlainFile::Status after;     // the log once the work was done
    QStringList notes;           // lines for the error log
};

EntryResult writeEntry(const EntryWrite &w);

// A log that could not be closed or read is not delivered yet: the reason says why.
struct DeliveryRead
{
    QString closeError; // the closing line could not be written (the log is not read then)
    QString readError;  // the log could not be read
    QString text;       // the whole log (an empty log reads as empty text, without a reason)
    bool read() const { return closeError.isEmpty() && readError.isEmpty(); }
};
// Appends the closing line of an HTML log when closeHtml, then reads the whole log.
DeliveryRead readForDelivery(const QString &file, bool closeHtml);

// Renames the log to the archive name (or the next free one with a counter; an archive is never
// overwritten). Returns lines for the error log.
QStringList archive(const QString &file, const QString &archiveName);

} // namespace LogFileWork
