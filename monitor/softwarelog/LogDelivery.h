// One delivery of a software log, from the tick that found it due to its end, archive first: the
// log is renamed to its archive under a pending name that records what it owes (OwedArchives), an
// HTML log's archive gets its closing line (the live log never does), the archive is read, then
// printed and/or e-mailed, and it takes its own name once each has been handed over; a log at its
// size limit alone is archived without a read. The rename, the closing line and the read are one
// piece of work on the log's folder's queue, so nothing else done to the log (an entry, a look, a
// Clear Log) comes between them; the entries after it begin a new log. An archive that cannot be
// made leaves the live log as it was: it is delivered all the same, closed in the text only (or,
// when the delivery waits for its archive, not at all), and the failure is said once until an
// archive is made. The delivery belongs to the program, not to the site, so a workspace load or
// Remove Location lets it run to its end as the tick ordered it (with the site's settings of that
// moment). A long read that the end of the program overtakes stops early; the archive stays
// pending, the error log says so, and the next start delivers it. An archive left pending (by a
// kill, the end, or a log that could not be taken back) is delivered the same way, in place of the
// log.
#pragma once
#include "EmailSettings.h"
#include "LogFileWork.h"
#include "OwedArchives.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QObject;

// The delivery e-mail's body and content type for a log's text and extension (lower case): an
// HTML log keeps its head up to "<body>" in front of the notice. The notice says whether the log was
// archived.
struct LogEmailBody
{
    QString body;
    QString contentType;
};
LogEmailBody ComposeLogEmailBody(const QString &logText, const QString &ext, const QString &intervalText,
                                 bool archived = true);

// The text of a delivery e-mail whose log goes as its archive attached (the desktop's mail client
// takes no longer text): the notice, and the archive's name.
QString LogEmailNotice(const QString &intervalText, const QString &archive);

// What a tick found due, with everything the delivery needs as the site stood at the tick.
struct LogDeliveryOrder
{
    QString siteKey;
    QString file;
    bool closeHtml = false; // an HTML log: its archive receives the closing line
    QString header;         // an HTML log's header, written first into the archive of an empty one
    bool print = false;
    bool printHtml = false; // printed as an HTML document (the header template is HTML)
    QString printTitle;     // the print job's name: the log's file name
    bool email = false;
    QString ext;          // the log's extension, lower case: the e-mail's form
    QString intervalText; // the schedule as the e-mail names it
    QString recipient;
    QString subject;
    EmailSettingsRecord mailSettings;
    QDateTime archiveTime; // the time the archive is named for
    OwedArchives::Owed onlyWithArchive; // kinds delivered only when their archive is made now (a
                                        // delivery at the size limit already made while its archive
                                        // was refused)
    QString resumeArchive;              // an archive left pending: delivered in place of the log, which is
                                        // its own log (file); what happened is said when it has ended
    bool resumeEarlierRun = false;      // it was left by an earlier run of the program
};

// How a delivery ended. Not read: nothing was printed, e-mailed or archived (read says why).
struct LogDeliveryOutcome
{
    LogFileWork::DeliveryRead read;
};

// Starts the delivery. While listener lives, handedOver runs on the UI thread once the log's text
// has gone to the printer and the mail client (whatever their outcome), and done once the tick
// may go on: the delivery has ended, or its e-mail is on its way (the mail client has queued it;
// the archive owes it until the mail client has sent it or given it up, and then takes its own
// name). Without a listener left, a log that could not be read is told by the delivery itself
// (event list under the site key, and the error log). An owed archive's delivery says what
// happened when it has ended (delivered; or why it could not be closed, read, printed or sent),
// whatever became of the listener; one that could not be closed or read is tried again in an hour
// (OwedArchives::failed), and said once in a run.
void DeliverLog(const LogDeliveryOrder &order, QObject *listener, std::function<void()> handedOver,
                std::function<void(const LogDeliveryOutcome &)> done);

// What the event list says of a log that could not be closed (its HTML closing line) or read (or
// looked at) for its delivery, or for its archive when only its size limit was reached.
QString LogNotReadText(const QString &file, const LogFileWork::DeliveryRead &read, bool delivering);

// How long an owed archive that could not be closed or read waits before it is tried again.
inline constexpr qint64 OwedRetryMs = 60 * 60 * 1000;

// Test hook: how long a print job may run before the event list says that the delivery waits
// for it (0: a minute again).
void SetPrintWaitForTests(int ms);
