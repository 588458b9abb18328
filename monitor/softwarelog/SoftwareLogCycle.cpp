#include "SoftwareLogCycle.h"

#include "EventList.h"
#include "LogClock.h"
#include "MailClient.h"
#include "Print.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "WinTimer.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSoftwareLog.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace {
const QString FormName = QStringLiteral("frmMeter");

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
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), Qt::UTC).toSecsSinceEpoch() / 60;
}
qint64 wallMs(const QDateTime &t)
{
    return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch();
}
QDate wallDate(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date();
}

// The latest due time (local time as written, ms) that a schedule at a fixed time (every day, week
// or month, at the start of hour details[0]) names in the span (fromMs, toMs]; none when it names
// none there.
std::optional<qint64> dueTimeWithin(quint8 mode, const std::array<quint8, 2> &details, qint64 fromMs,
                                    qint64 toMs)
{
    if (details[0] > 23)
        return std::nullopt;
    // More than a year to look back over means a clock set far forward: the last year will do.
    constexpr int MaxDays = 366;
    const QDate last = wallDate(toMs);
    const QDate first = std::max(wallDate(fromMs), last.addDays(-MaxDays));
    for (QDate day = last; day >= first; day = day.addDays(-1)) {
        // Qt counts the weekdays 1 (Monday) to 7 (Sunday); the stored byte counts from Sunday = 0.
        const bool named = mode == DeliveryEveryDay ||
                           (mode == DeliveryEveryWeek && day.dayOfWeek() % 7 == details[1]) ||
                           (mode == DeliveryEveryMonth && day.day() == int(details[1]) + 1);
        const qint64 due = QDateTime(day, QTime(details[0], 0), Qt::UTC).toMSecsSinceEpoch();
        if (named && due > fromMs && due <= toMs)
            return due;
    }
    return std::nullopt;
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
    return QLocale().dayName(d == 0 ? 7 : d, QLocale::LongFormat);
}

// What the event list says of a log that could not be closed (its HTML closing line) or read for
// its delivery, or for its archive when only its size limit was reached.
QString notReadText(const QString &file, const LogFileWork::DeliveryRead &read, bool delivering)
{
    const bool closing = !read.closeError.isEmpty();
    const QString what = closing ? QStringLiteral("closed") : QStringLiteral("read");
    return QStringLiteral(
               "The software log \"%1\" could not be %2 for its %3 (%4); it is %5 when it can be %2.")
        .arg(file, what, delivering ? QStringLiteral("delivery") : QStringLiteral("archive"),
             closing ? read.closeError : read.readError,
             delivering ? QStringLiteral("delivered") : QStringLiteral("archived"));
}

} // namespace

QString DeliveryIntervalText(quint8 mode, const std::array<quint8, 2> &details, qint16 sizeLimit)
{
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

SoftwareLogCycle::SoftwareLogCycle(SiteState *site) : SiteLogSchedule(site), m_site(site)
{
    connect(logTimer(), &WinTimer::timeout, this, &SoftwareLogCycle::timerTick);
}

SoftwareLogCycle::~SoftwareLogCycle()
{
    // The site is going: nothing of it is asked any more.
    for (const Request &r : std::as_const(m_pending))
        if (r.entry)
            WriteLogEntry(nullptr, r.entry, nullptr, {});
}

SoftwareLogCycle *SoftwareLogCycle::of(SiteState *site)
{
    return SitePart<SoftwareLogCycle>(site);
}

WinTimer *SoftwareLogCycle::tmrLogTMR()
{
    m_site->Load();
    return logTimer();
}

void SoftwareLogCycle::SetLoggingParams(bool restartLog, qint16 newInterval)
{
    m_site->Load();
    if (!m_site->IsLoaded())
        return; // unloading
    const bool wasRunning = logTimer()->isRunning();
    SiteLogSchedule::SetLoggingParams(restartLog, newInterval);
    // A cycle that starts judges its schedules from now on: a due time that passed while it was
    // stopped is not delivered late.
    if (!wasRunning && logTimer()->isRunning())
        m_judgedUntil = wallMs(LogClock::now());
}

void SoftwareLogCycle::cmdLogNow_Click()
{
    TakeLogEntries(1);
}

void SoftwareLogCycle::TakeLogEntries(int entries)
{
    logNow(entries);
}

void SoftwareLogCycle::timerTick()
{
    request(Kind::Timer, 1);
}

void SoftwareLogCycle::logNow(int entries)
{
    request(Kind::LogNow, qMax(1, entries));
}

void SoftwareLogCycle::request(Kind kind, int entries)
{
    // The count and the entry are taken when the request comes, so that an entry that has to wait
    // (for a tick before it, or for its log's folder) keeps its own time and data.
    Request r;
    if (SiteInTable(m_site)) {
        r.counted = true;
        if (kind == Kind::LogNow)
            LogCounter = LogInterval;
        LogCounter = qint16(LogCounter + 1);
        if (LogCounter >= LogInterval) {
            LogCounter = 0;
            r.entry = TakeLogEntry(m_site, entries);
            r.dropped = !r.entry;
        }
    }
    m_pending.append(std::move(r));
    if (!m_ticking)
        runPending();
}

void SoftwareLogCycle::runPending()
{
    m_ticking = true;
    while (!m_pending.isEmpty()) {
        const Request r = m_pending.takeFirst();
        if (tmrLogTMR_Timer(r) == TickEnd::Waiting)
            return; // the file work runs meanwhile; its outcome goes on with the tick
        emit tickDone();
    }
    m_ticking = false;
}

SoftwareLogCycle::TickEnd SoftwareLogCycle::tmrLogTMR_Timer(const Request &r)
{
    // A log that could not take its entry (or whose entry could not wait for it) is neither
    // delivered nor archived in this tick; a site that left its table writes the entry it took,
    // and no more.
    if (!r.counted || r.dropped)
        return TickEnd::Done;
    if (!SiteInTable(m_site)) {
        if (r.entry)
            WriteLogEntry(nullptr, r.entry, nullptr, {});
        return TickEnd::Done;
    }
    if (r.entry) {
        // May show a question box, during which anything can happen.
        WriteLogEntry(m_site, r.entry, this, [this](const LogWriteDone &d) {
            if (d.written)
                checkDeliveries(d.file, d.log);
            else
                tickFinished();
        });
        return TickEnd::Waiting;
    }
    readStatus(m_site->Record()->Logging.LogFile);
    return TickEnd::Waiting;
}

void SoftwareLogCycle::readStatus(const QString &file)
{
    ReadLogStatus(file, this, [this, file](const PlainFile::Status &state) { checkDeliveries(file, state); });
}

void SoftwareLogCycle::checkDeliveries(const QString &file, const PlainFile::Status &state)
{
    if (!SiteInTable(m_site)) {
        tickFinished();
        return;
    }
    const QString key = m_site->HostPortIDx();
    const LogSettings log = m_site->Record()->Logging;
    if (log.LogFile != file) {
        readStatus(log.LogFile); // the log was named anew meanwhile: that one is looked at
        return;
    }
    const QDateTime now = LogClock::now();
    // A delivery made while the clock ran ahead lies in the future once the clock is set right: an
    // interval schedule then counts from now, or it would stay silent until the clock caught up.
    for (QDateTime *last : {&LastPrinted, &LastEmailed}) {
        if (last->isValid() && wallSeconds(*last) > wallSeconds(now))
            *last = now;
    }
    std::array<std::optional<qint64>, 2> dueAt; // print, e-mail
    const bool emailDue = deliveryDue(1, log.LogAutoEmail, log.LogAutoEmailDetails, now, state, &dueAt[1]);
    const bool printDue = deliveryDue(0, log.LogAutoPrint, log.LogAutoPrintDetails, now, state, &dueAt[0]);
    m_judgedUntil = wallMs(now);
    const bool sizeDue = state.plain && double(state.size) / 1024.0 >= double(log.LogSizeLimit);
    if (!state.plain || (!sizeDue && !emailDue && !printDue)) {
        tickFinished();
        return;
    }
    m_delivery = {key,
                  log.LogFile,
                  printDue,
                  emailDue,
                  IsLogFormatHtml(m_site),
                  GetFileNamePart(log.LogFile, 0),
                  GetFileNamePart(log.LogFile, 2).toLower()};
    // A log can be megabytes long: it is closed (HTML), read and decoded by the worker of its folder,
    // and the polls of every site go on meanwhile. Nothing else writes the log until this tick has
    // archived it.
    ReadLogForDelivery(log.LogFile, IsLogFileHtml(m_site) && IsLogFormatHtml(m_site), this,
                       [this, dueAt](const LogFileWork::DeliveryRead &read) {
                           if (!read.read()) {
                               deliveryNotRead(read, dueAt);
                               return;
                           }
                           m_readFailureTold = false;
                           markDelivered(dueAt);
                           logRead(read.text);
                       });
}

void SoftwareLogCycle::deliveryNotRead(const LogFileWork::DeliveryRead &read,
                                       const std::array<std::optional<qint64>, 2> &dueAt)
{
    for (int kind = 0; kind < 2; ++kind)
        if (dueAt[kind])
            m_owedDue[kind] = dueAt[kind];
    if (!m_readFailureTold) {
        m_readFailureTold = true;
        const QString msg = notReadText(m_delivery.file, read, m_delivery.print || m_delivery.email);
        PrintMsg(m_delivery.key, msg, false);
        WriteErrorLog(m_delivery.key + QStringLiteral(": ") + msg);
    }
    tickFinished();
}

void SoftwareLogCycle::markDelivered(const std::array<std::optional<qint64>, 2> &dueAt)
{
    for (int kind = 0; kind < 2; ++kind) {
        if (!dueAt[kind])
            continue;
        QList<qint64> &delivered = m_deliveredDue[kind];
        const auto remember = [&delivered](qint64 due) {
            if (delivered.contains(due))
                return;
            delivered.append(due);
            if (delivered.size() > MaxDeliveredDue)
                delivered.removeFirst();
        };
        remember(*dueAt[kind]);
        // A due time that waited for its log to be read is delivered with this one.
        if (m_owedDue[kind])
            remember(*m_owedDue[kind]);
        m_owedDue[kind].reset();
    }
}

void SoftwareLogCycle::logRead(const QString &text)
{
    txtLogDump = text;
    if (m_delivery.print) {
        // The job is laid out and printed away from the UI thread too; the rest of the tick follows
        // when it has ended.
        Print::printDocument(txtLogDump, m_delivery.html, m_delivery.title, this,
                             [this](const Print::Result &printed) { printFinished(printed); });
        return;
    }
    finishDelivery();
}

void SoftwareLogCycle::tickFinished()
{
    emit tickDone();
    runPending();
}

void SoftwareLogCycle::printFinished(const Print::Result &printed)
{
    // Counted whatever the outcome: a failed print is not tried again at every tick.
    LastPrinted = LogClock::now();
    if (!printed.printed) {
        const QString msg = QStringLiteral("The software log could not be printed (") + printed.error +
                            QStringLiteral("); it is archived unprinted.");
        PrintMsg(m_delivery.key, msg, false);
        WriteErrorLog(m_delivery.key + QStringLiteral(": ") + msg);
    }
    finishDelivery();
}

void SoftwareLogCycle::finishDelivery()
{
    const QPointer<SoftwareLogCycle> self(this);
    if (m_delivery.email) {
        const bool handedOver = SendLogInEmail(m_delivery.ext);
        if (!self)
            return;
        // Counted whatever the outcome: the e-mail is not repeated.
        LastEmailed = LogClock::now();
        if (!handedOver) {
            const QString msg =
                QStringLiteral("The software log of ") + m_delivery.key +
                QStringLiteral(
                    " could not be handed to the mail client; it is archived without being e-mailed.");
            PrintMsg(QStringLiteral("LogSend"), msg, false);
            WriteErrorLog(msg);
        }
    }
    // The log's text served this delivery only: kept, it would hold every site's last delivered log
    // (up to its size limit) for as long as the program runs.
    txtLogDump = QString();
    if (!SiteInTable(m_site)) {
        tickFinished();
        return;
    }
    ArchiveLogFile(m_delivery.file, this, [this] { tickFinished(); });
}

bool SoftwareLogCycle::CheckDeliveryConditions(int kind, quint8 mode,
                                               const std::array<quint8, 2> &details) const
{
    const LocationRecord *rec = SiteInTable(m_site) ? m_site->Record() : nullptr;
    return deliveryDue(kind, mode, details, LogClock::now(),
                       rec ? PlainFile::status(rec->Logging.LogFile) : PlainFile::Status());
}

qint64 SoftwareLogCycle::judgedFrom(qint64 nowMs) const
{
    const qint64 minuteBefore = nowMs - 60000;
    if (logTimer()->isRunning() && m_judgedUntil && *m_judgedUntil < minuteBefore)
        return *m_judgedUntil;
    return minuteBefore;
}

std::optional<qint64> SoftwareLogCycle::dueToDeliver(int kind, quint8 mode,
                                                     const std::array<quint8, 2> &details, qint64 nowMs) const
{
    // A due time is delivered once: one delivered before is not delivered again when the clock is
    // set back over it, whatever came after it.
    const QList<qint64> &delivered = m_deliveredDue[kind];
    const std::optional<qint64> due = dueTimeWithin(mode, details, judgedFrom(nowMs), nowMs);
    if (due && !delivered.contains(*due))
        return due;
    const std::optional<qint64> &owed = m_owedDue[kind];
    if (owed && !delivered.contains(*owed))
        return owed;
    return std::nullopt;
}

bool SoftwareLogCycle::deliveryDue(int kind, quint8 mode, const std::array<quint8, 2> &details,
                                   const QDateTime &now, const PlainFile::Status &log,
                                   std::optional<qint64> *dueAt) const
{
    const QDateTime last = kind == 1 ? LastEmailed : LastPrinted;
    const bool fixedTime =
        mode == DeliveryEveryDay || mode == DeliveryEveryWeek || mode == DeliveryEveryMonth;
    // A second delivery of the same kind never follows within a minute; no delivery yet passes. A
    // schedule at a fixed time counts its due times instead: a delivery a minute after another
    // one, of the due time that follows a clock set forward, is on time.
    if (!fixedTime && last.isValid() && wallSeconds(now) - wallSeconds(last) <= 60)
        return false;
    const qint64 minutesSince =
        last.isValid() ? wallMinutes(now) - wallMinutes(last) : std::numeric_limits<qint64>::max();
    switch (mode) {
    case DeliveryEveryHour:
        return minutesSince >= 60;
    case DeliveryEvery3Hours:
        return minutesSince >= 180;
    case DeliveryEvery12Hours:
        return minutesSince >= 720;
    case DeliveryEveryDay:
    case DeliveryEveryWeek:
    case DeliveryEveryMonth: {
        const std::optional<qint64> due = dueToDeliver(kind == 1 ? 1 : 0, mode, details, wallMs(now));
        if (due && dueAt)
            *dueAt = due;
        return due.has_value();
    }
    case DeliveryAtSizeLimit: {
        const LocationRecord *rec = SiteInTable(m_site) ? m_site->Record() : nullptr;
        if (!rec) {
            trap(9, QStringLiteral("Subscript out of range"), QStringLiteral("CheckDeliveryConditions"),
                 __LINE__);
            return false;
        }
        if (!log.plain) {
            trap(53, QStringLiteral("File not found"), QStringLiteral("CheckDeliveryConditions"), __LINE__);
            return false;
        }
        return double(log.size) / 1024.0 >= double(rec->Logging.LogSizeLimit);
    }
    default:
        return false;
    }
}

bool SoftwareLogCycle::SendLogInEmail(const QString &ext)
{
    const LocationRecord *rec = SiteInTable(m_site) ? m_site->Record() : nullptr;
    if (!rec) {
        trap(9, QStringLiteral("Subscript out of range"), QStringLiteral("SendLogInEmail"), __LINE__);
        return false;
    }
    const LogSettings &log = rec->Logging;
    const LogEmailBody mail = ComposeLogEmailBody(
        txtLogDump, ext, DeliveryIntervalText(log.LogAutoEmail, log.LogAutoEmailDetails, log.LogSizeLimit));
    const EmailSettingsRecord &es = Options().EmailSettings();
    // The subject is sent as stored: no variables are expanded in it.
    return SendMailMessage(QStringLiteral("LogSend"), es.SMTPServer, es.SMTPPort, es.SendersName,
                           es.SendersEmail, log.LogEmailAddr, log.LogEmailSubj, mail.body,
                           EmailAuthentication(es), es.UseOutlook, mail.contentType);
}
