// One delivery of a software log, from the tick that found it due to its end: the log is closed (an
// HTML log), read, printed and/or e-mailed, and archived, in that order; a log at its size limit
// alone is closed, read and archived. The log's folder's writer owns the work from start to end:
// the close, the read and the archive are pieces of the log's own lane on that folder's queue, with
// a gate between the read and the archive while the UI thread hands the text to the printer and
// the mail client. Nothing else that is done to the log (an entry, a look, a Clear Log) comes
// between them, whatever happens on the UI thread meanwhile: the delivery belongs to the program,
// not to the site, so a workspace load or Remove Location lets it run to its end as the tick
// ordered it (with the site's settings of that moment). At the end of the program the gate opens
// and the log is archived within the end's wait; a long read that the end overtakes stops early,
// and the error log says that the log was not delivered and where it went.
#pragma once
#include "EmailSettings.h"
#include "LogFileWork.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QObject;

// The delivery e-mail's body and content type for a log's text and extension (lower case): an
// HTML log keeps its head up to "<body>" in front of the notice.
struct LogEmailBody
{
    QString body;
    QString contentType;
};
LogEmailBody ComposeLogEmailBody(const QString &logText, const QString &ext, const QString &intervalText);

// What a tick found due, with everything the delivery needs as the site stood at the tick.
struct LogDeliveryOrder
{
    QString siteKey;
    QString file;
    bool closeHtml = false; // an HTML log: it receives its closing line first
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
};

// How a delivery ended. Not read: nothing was printed, e-mailed or archived (read says why).
struct LogDeliveryOutcome
{
    LogFileWork::DeliveryRead read;
};

// Starts the delivery. While listener lives, handedOver runs on the UI thread once the log's text
// has gone to the printer and the mail client (whatever their outcome), before the archive, and
// done once the log is archived (or was not read). Without a listener left, a log that could not
// be read is told by the delivery itself (event list under the site key, and the error log).
void DeliverLog(const LogDeliveryOrder &order, QObject *listener, std::function<void()> handedOver,
                std::function<void(const LogDeliveryOutcome &)> done);

// What the event list says of a log that could not be closed (its HTML closing line) or read (or
// looked at) for its delivery, or for its archive when only its size limit was reached.
QString LogNotReadText(const QString &file, const LogFileWork::DeliveryRead &read, bool delivering);
