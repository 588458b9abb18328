// The file work of the software logs, as the worker of a log's folder does it: writing an entry
// (with the header of a new or empty log), and a delivery's archive that takes the log's place
// (with the closing line of an HTML log), its read, and the archive's own name once its print and
// e-mail have been handed over. (The deletion of old archives is ArchiveIndex's, on a queue of its
// own.) The texts come made from the UI thread, the header of a new log with them, so that an entry
// is written without the site; the one decision that needs the operator (the move of HTML entries
// to an ".html" name and its question) goes back to the UI thread as an outcome; lines for the
// error log come back as notes. Only ordinary files are written or read: a path that names a FIFO,
// a device or a folder is refused without waiting. Every piece works on the log's file (every link
// followed), as its queue was chosen for it. Names are changed by the system's rename that never
// replaces a file (PlainFile::rename): an archive is never overwritten, and nothing is copied.
#pragma once
#include "OwedArchives.h"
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
    QString name;                    // the log as the site names it
    QString file;                    // the log's file (every link followed)
    QString header;                  // the expanded header, written first into a missing or empty log
    QString lines;                   // the entry's lines, joined by CR LF
    std::optional<HtmlStart> html;   // a new log begins with these instead (a header template
                                     // that is empty, and a log named ".html")
    bool htmlUnderOtherName = false; // HTML entries and a name without an HTML extension
    bool removeFirst = false;        // the file goes first (the operator chose a fresh .html file)
    bool closedForArchive = false;   // an HTML log that its deliveries close: one that ends with its
                                     // closing line (another program's, or an older one's) is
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
    QString file;                // the file written (every link followed)
    bool htmlFileExists = false; // HtmlName: an ordinary file of the ".html" name exists
    bool begunAsHtml = false;    // the log was begun with the HTML templates (EntryWrite::html)
    bool reopened = false;       // the log's closing line was taken back (EntryWrite::closedForArchive)
    PlainFile::Status after;     // the log once the work was done
    QStringList notes;           // lines for the error log
};

EntryResult writeEntry(const EntryWrite &w);

// The line that closes an HTML log, as the program writes it.
QByteArray closingLine();
// Where the closing line begins at the end of a file whose last bytes are tail (fileSize long in
// all), in whichever form it ends the file: followed by CR LF, LF, nothing, or blank lines and
// spaces, its three tags in any letter case and with white space between them. -1: the file does
// not end with it.
qint64 closingAt(const QByteArray &tail, qint64 fileSize);

// Takes back the closing line of an HTML log found ending with it, in any form (an older file,
// another program's, or one closed by an older version of this program and left so): the reason
// on failure, and *cut tells whether it was there. The log is looked at through a descriptor that
// only reads, so an append-only log takes its entries; it is opened for writing only to cut.
QString reopen(const QString &file, bool *cut);
// What the event list and the error log say of such a log.
QString reopenedText(const QString &file);

// A delivery's file work, archive first: the log is renamed to its archive under the archive's
// pending name (OwedArchives), an HTML log's closing line goes onto the archive (never onto the
// live log), and the archive is read for the delivery; the archive takes its own name once its
// print and e-mail have been handed over (settle). A log that could not be closed or read is
// not delivered yet, nor archived: the reason says why, and the log is left as it was (its
// archive is taken back, unless a new log has been made under its name meanwhile: the archive then
// stays pending, and is delivered when it can be). An archive that could not be made leaves the
// live log as it was; the log is delivered all the same, closed in the text only (unless the
// delivery waits for its archive).
struct DeliveryFile
{
    QString file;                 // the log's file (every link followed)
    QString archiveName;          // the archive's name (or the next free one with a counter)
    bool closeHtml = false;       // an HTML log: its archive ends with the closing line
    QString header;               // written first into the archive of an empty HTML log, as an entry would
    OwedArchives::Owed owed;      // what the delivery hands over (neither: an archive at the size limit)
    OwedArchives::Owed onlyWithArchive; // of these, each is delivered only when the archive is made now
    QString resume; // an archive left pending (by an earlier run, or by this one): it is closed by
                    // what it is (an HTML archive, named so and beginning as one, without its
                    // closing line gets one) and delivered in place of the log
};
struct DeliveryRead
{
    QString closeError;   // the closing line could not be written (the log is not read then)
    QString readError;    // the log could not be read
    QString text;         // the whole log (an empty log reads as empty text, without a reason)
    bool stopped = false; // the program ended before the read was done: nothing to deliver now; the
                          // archive stays pending, and is delivered at the next start
    QString pending;      // where the archive lies until its hand-over (empty: it was not made, or
                          // it has its own name already)
    QString archived;     // the archive's own name (empty: it was not archived)
    QString archiveError; // why the archive could not be made (the log goes on as it was)
    bool reopened = false; // the log was found ending with its closing line, which was taken back
    bool skipped = false;  // the delivery waits for its archive, which could not be made: nothing
                           // was read, nothing is delivered
    OwedArchives::Owed dropped; // kinds not delivered now: they wait for the archive, which could not
                                // be made
    bool vanished = false;      // the log was gone when its turn came (another site's delivery of the
                                // same log archived it first): nothing to deliver, and nothing failed
    bool html = false;          // the archive is an HTML document (a resumed one, as found)
    QStringList notes;     // lines for the error log
    bool read() const
    {
        return closeError.isEmpty() && readError.isEmpty() && !stopped && !skipped && !vanished;
    }
    bool toArchive() const { return closeError.isEmpty() && readError.isEmpty() && !vanished; }
};
// stop is asked while the log is read: a read the program's end overtakes ends early.
DeliveryRead archiveAndRead(const DeliveryFile &d, const std::function<bool()> &stop);

// What became of a pending archive after a hand-over.
struct Settled
{
    QString pending;  // where it lies now (empty: it has its own name)
    QString archived; // its own name, once it has it
    QString error;    // why it could not be renamed
};
// After a hand-over: an archive that still owes something (left) takes the pending name that says
// so; one that owes nothing more takes its own name (the next free one with a counter when that
// is taken meanwhile). With the archive's own name given to it already (a second name for the
// desktop mail client's attachment), only the pending name goes.
Settled settle(const QString &pending, const QString &archived, OwedArchives::Owed left);
// Gives a pending archive its own name before a hand-over that names the file (the desktop mail
// client's attachment), so that the file stays where it was handed: as a second name beside the
// pending one, which goes once the hand-over is made (settle); where the file system has no second
// names, by a rename now. archived is then the name it has; the error when it has none.
Settled nameForHandOver(const QString &pending, const QString &archived);

// Test-only: a step of a delivery ("read", "renamed", "closed", "handedover"), or of the look for
// owed archives ("look"). When the
// environment variable QARN_TEST_KILL_AT names it, the process kills itself there, as a kill
// would; a hook set by a test runs there (on the thread of the step), as another program would.
void stepForTests(const char *step);
void setStepHookForTests(std::function<void(const char *step)> hook);

} // namespace LogFileWork
