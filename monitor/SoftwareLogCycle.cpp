/*
 * Runs a site's software-log cycle on each timer tick. It counts ticks toward the log interval and
 * writes an entry, then checks the e-mail, print and size conditions. When one is due, it closes
 * and reads the log, prints and e-mails it as due, and archives it. Requests that arrive while a
 * cycle runs are queued, then run in order by the same loop, each followed by tickDone. The text
 * helpers build the interval wording and the e-mail preamble placed ahead of the log.
 */
#include "SoftwareLogCycle.h"

#include "Ansi.h"
#include "EmailSettings.h"
#include "LogClock.h"
#include "MailClient.h"
#include "Print.h"
#include "SiteState.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSites.h"
#include "modSoftwareLog.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <limits>

namespace {
const QString FormName = QStringLiteral("frmMeter");

// Reports through TrapError as though the error were raised in the meter form, so the error log
// names that form and the given line.
void trap(int number, const QString &description, const QString &procedure, int line)
{
    TrapError(number, description, procedure, QStringLiteral("Form"), FormName, line);
}

// Local date and time as written, without the time-zone rules, as the schedules count it.
qint64 wallSeconds(const QDateTime &t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC)
        .toSecsSinceEpoch();
}
qint64 wallMinutes(const QDateTime &t)
{
    // Seconds are dropped before the division, so 10:59:59 and 11:00:00 count as one minute apart.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), Qt::UTC).toSecsSinceEpoch() / 60;
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// The local full name of a weekday counted from Sunday (0); empty for any other number.
QString weekdayName(int d)
{
    if (d < 0 || d > 6)
        return {};
    // QLocale numbers days 1 (Monday) to 7 (Sunday), so a stored 0 maps to 7; d = 3 gives
    // Wednesday's name.
    return QLocale().dayName(d == 0 ? 7 : d, QLocale::LongFormat);
}

QString readLog(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return Ansi::toUnicode(f.readAll());
}
} // namespace

QString DeliveryIntervalText(quint8 mode, const std::array<quint8, 2> &details, qint16 sizeLimit)
{
    // details[0] is the hour, written as HH:00. details[1] is the weekday for weekly delivery and
    // the day of the month less one for monthly delivery. For example, weekly with {9, 2} reads
    // "Every week on Tuesday at 09:00" in an English locale.
    const QString at = QStringLiteral(" at ") + twoDigits(details[0]) + QStringLiteral(":00");
    switch (mode) {
    case DeliveryEveryHour:
        return QStringLiteral("Every hour");
    case DeliveryEvery3Hours:
        return QStringLiteral("Every 3 hours");
    case DeliveryEvery12Hours:
        return QStringLiteral("Every 12 hours");
    case DeliveryEveryDay:
        return QStringLiteral("Every day") + at;
    case DeliveryEveryWeek:
        return QStringLiteral("Every week on ") + weekdayName(details[1]) + at;
    case DeliveryEveryMonth:
        return QStringLiteral("Every month on ") + QString::number(details[1] + 1) + at;
    case DeliveryAtSizeLimit:
        return QStringLiteral("On reaching size limit of ") + QString::number(sizeLimit) +
               QStringLiteral(" KBs");
    default:
        return QStringLiteral("Unknown interval");
    }
}

LogEmailBody ComposeLogEmailBody(const QString &logText, const QString &ext, const QString &intervalText)
{
    QString head;
    QString rest = logText;
    QString br = QStringLiteral("\r\n");
    const bool html = ext.startsWith(QLatin1String("htm"));
    if (html) {
        const qsizetype body = logText.indexOf(QLatin1String("<body>"));
        // With no <body> tag, the first five characters stay ahead of the preamble. Otherwise
        // everything through the six-character tag stays: a log starting "<html><body>" finds the
        // tag at 6 and keeps those 12 characters first.
        const qsizetype headLength = body < 0 ? 5 : body + 6;
        head = logText.left(headLength);
        rest = logText.mid(headLength);
        br = QStringLiteral("<br/>");
    }
    const QString text =
        head +
        QStringLiteral(
            "Your Vorrindesk software settings are setup to deliver this software log via email at the "
            "following interval:") +
        br + intervalText + br + br +
        QStringLiteral(
            "If you would like to change the interval or disable auto-emailing, go to Vorrindesk's "
            "configuration window, select 'Logs' tab in the 'Site' tab option, click 'Local Logs', and "
            "click 'Delivery Options'.") +
        br + br + QStringLiteral("This log file is now archived.") + br + br +
        QString(100, QLatin1Char('=')) + br + rest;
    return {text, html ? QStringLiteral("html") : QStringLiteral("plain")};
}

SoftwareLogCycle::SoftwareLogCycle(SiteState *site) : QObject(site), m_site(site)
{
    setObjectName(QStringLiteral("logCycle"));
}

SoftwareLogCycle *SoftwareLogCycle::of(SiteState *site)
{
    return SitePart<SoftwareLogCycle>(site);
}

void SoftwareLogCycle::timerTick()
{
    // A tick that arrives while run() is still inside a tick (for instance from a question box
    // shown during WriteLogEntry) is queued instead of nesting.
    if (m_ticking) {
        m_pending.append(Request::Timer);
        return;
    }
    run(Request::Timer);
}

void SoftwareLogCycle::logNow()
{
    if (m_ticking) {
        m_pending.append(Request::LogNow);
        return;
    }
    run(Request::LogNow);
}

// Drains the queue in arrival order and emits tickDone after each request, so a waiter can count
// the requests ahead of it down to zero.
void SoftwareLogCycle::run(Request first)
{
    m_ticking = true;
    Request r = first;
    for (;;) {
        // Log Now sets the counter to the interval, so the increment in tmrLogTMR_Timer passes it
        // and an entry is written at once: with an interval of 10 the counter goes to 10, then 11
        // >= 10.
        if (r == Request::LogNow)
            m_site->LogCounter = m_site->LogInterval;
        if (!tmrLogTMR_Timer())
            return; // the window was unloaded during the tick
        emit tickDone();
        if (m_pending.isEmpty())
            break;
        r = m_pending.takeFirst();
    }
    m_ticking = false;
}

bool SoftwareLogCycle::tmrLogTMR_Timer()
{
    const QPointer<SoftwareLogCycle> self(this);
    const QString key = m_site->HostPortIDx();
    // A site no longer in the table skips the whole tick, counter included.
    if (!isValidIDx(m_site->CurrentSiteIndex()))
        return true;

    m_site->LogCounter = qint16(m_site->LogCounter + 1);
    if (m_site->LogCounter >= m_site->LogInterval) {
        // Resetting here spaces entries LogInterval ticks apart: an interval of 5 writes on ticks
        // 5, 10 and 15.
        m_site->LogCounter = 0;
        WriteLogEntry(key); // may show a question box, during which anything can happen
        if (!self)
            return false;
    }

    // The index is read again after WriteLogEntry, since the table may have changed while it
    // waited. The log settings are then copied by value.
    qint16 idx = m_site->CurrentSiteIndex();
    const LocationRecord *rec = LocationAt(idx);
    if (!rec)
        return true;
    const LogSettings log = rec->Logging;
    const bool emailDue = CheckDeliveryConditions(1, log.LogAutoEmail, log.LogAutoEmailDetails);
    const bool printDue = CheckDeliveryConditions(0, log.LogAutoPrint, log.LogAutoPrintDetails);
    if (!FileExists(log.LogFile))
        return true;
    // The size is counted in KB against LogSizeLimit: a 51200-byte log is 50 KB and is due with a
    // limit of 50. A log due by size alone is read and archived without print or e-mail.
    const bool sizeDue = double(QFileInfo(log.LogFile).size()) / 1024.0 >= double(log.LogSizeLimit);
    if (!sizeDue && !emailDue && !printDue)
        return true;

    CloseHtmlLog(idx);
    txtLogDump = readLog(log.LogFile);

    if (printDue) {
        // In-process print without a dialog; the result says whether the log was printed.
        const Print::Result printed =
            Print::printDocument(txtLogDump, IsLogFormatHtml(idx), GetFileNamePart(log.LogFile, 0));
        if (!self)
            return false;
        if (printed.printed) {
            m_site->LastPrinted = LogClock::now();
        } else {
            // Not counted as printed: the next due time is measured from the last real print.
            const QString msg = QStringLiteral("The software log could not be printed (") + printed.error +
                                QStringLiteral("); it is archived unprinted.");
            PrintMsg(key, msg, false);
            WriteErrorLog(key + QStringLiteral(": ") + msg);
        }
    }
    if (emailDue) {
        // The extension is lower-cased so that the "htm" prefix test in ComposeLogEmailBody also
        // matches upper-case names.
        if (SendLogInEmail(GetFileNamePart(log.LogFile, 2).toLower())) {
            m_site->LastEmailed = LogClock::now();
        } else {
            const QString msg =
                QStringLiteral("The software log of ") + key +
                QStringLiteral(
                    " could not be handed to the mail client; it is archived without being e-mailed.");
            PrintMsg(QStringLiteral("LogSend"), msg, false);
            WriteErrorLog(msg);
        }
        if (!self)
            return false;
    }

    // The index is looked up once more after the deliveries. The archive goes to whatever site the
    // key names now, and to none if the site left the table.
    idx = m_site->CurrentSiteIndex();
    if (isValidIDx(idx))
        DoArchive(idx);
    return true;
}

bool SoftwareLogCycle::CheckDeliveryConditions(int kind, quint8 mode,
                                               const std::array<quint8, 2> &details) const
{
    const QDateTime now = LogClock::now();
    const QDateTime last = kind == 1 ? m_site->LastEmailed : m_site->LastPrinted;
    // A second delivery of the same kind never follows within a minute; no delivery yet passes.
    if (last.isValid() && wallSeconds(now) - wallSeconds(last) <= 60)
        return false;
    // With no earlier delivery, minutesSince is the largest qint64, so the hourly, 3-hour and
    // 12-hour modes are due at once.
    const qint64 minutesSince =
        last.isValid() ? wallMinutes(now) - wallMinutes(last) : std::numeric_limits<qint64>::max();
    // True only in the first minute of the chosen hour: details[0] = 9 needs hour*100+minute =
    // 900, that is 09:00 to 09:00:59. The 60-second guard above keeps it to one delivery in that
    // minute.
    const bool atHour = now.time().hour() * 100 + now.time().minute() == int(details[0]) * 100;
    switch (mode) {
    case DeliveryEveryHour:
        return minutesSince >= 60;
    case DeliveryEvery3Hours:
        return minutesSince >= 180;
    case DeliveryEvery12Hours:
        return minutesSince >= 720;
    case DeliveryEveryDay:
        return atHour;
    // For example, Sunday gives dayOfWeek 7, and 7 % 7 = 0 matches a stored 0. A stored byte above
    // 6 never matches.
    case DeliveryEveryWeek:
        // Qt counts the weekdays 1 (Monday) to 7 (Sunday); the stored byte counts from Sunday = 0.
        return atHour && details[1] <= 6 && now.date().dayOfWeek() % 7 == details[1];
    case DeliveryEveryMonth:
        return atHour && now.date().day() == int(details[1]) + 1;
    case DeliveryAtSizeLimit: {
        const LocationRecord *rec = LocationAt(m_site->CurrentSiteIndex());
        if (!rec) {
            trap(9, QStringLiteral("Subscript out of range"), QStringLiteral("CheckDeliveryConditions"),
                 __LINE__);
            return false;
        }
        const QFileInfo file(rec->Logging.LogFile);
        if (!file.exists() || !file.isFile()) {
            trap(53, QStringLiteral("File not found"), QStringLiteral("CheckDeliveryConditions"), __LINE__);
            return false;
        }
        return double(file.size()) / 1024.0 >= double(rec->Logging.LogSizeLimit);
    }
    default:
        return false;
    }
}

// The body is built from txtLogDump, the text the tick read, so this runs after readLog in the
// same tick.
bool SoftwareLogCycle::SendLogInEmail(const QString &ext)
{
    const LocationRecord *rec = LocationAt(m_site->CurrentSiteIndex());
    if (!rec) {
        trap(9, QStringLiteral("Subscript out of range"), QStringLiteral("SendLogInEmail"), __LINE__);
        return false;
    }
    const LogSettings &log = rec->Logging;
    const LogEmailBody mail = ComposeLogEmailBody(
        txtLogDump, ext, DeliveryIntervalText(log.LogAutoEmail, log.LogAutoEmailDetails, log.LogSizeLimit));
    const EmailSettingsRecord &es = EmailSettings;
    // The subject is sent as stored: no variables are expanded in it.
    return SendMailMessage(QStringLiteral("LogSend"), es.SMTPServer, es.SMTPPort, es.SendersName,
                           es.SendersEmail, log.LogEmailAddr, log.LogEmailSubj, mail.body,
                           EmailAuthentication(es), es.UseOutlook,
                           mail.contentType);
}
