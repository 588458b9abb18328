#include "SoftwareLogCycle.h"

#include "EventList.h"
#include "LogClock.h"
#include "LogFileRequests.h"
#include "LogIdentity.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "SiteTable.h"
#include "WinTimer.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSites.h"
#include "modSoftwareLog.h"

#include <QLocale>
#include <QSet>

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
using LogClock::wallMs;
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

SoftwareLogCycle::SoftwareLogCycle(SiteState *site) : SiteLogSchedule(site), m_site(site)
{
    connect(logTimer(), &WinTimer::timeout, this, &SoftwareLogCycle::timerTick);
}

SoftwareLogCycle::~SoftwareLogCycle()
{
    // The site is going: nothing of it is asked any more, and what it took on goes to the folders.
    for (const Request &r : std::as_const(m_pending))
        handOver(r);
    // Archives it was to deliver are found again by the next work of their log.
    for (const OwedArchives::Found &owed : std::as_const(m_owed))
        OwedArchives::leave(owed.pending);
}

void SoftwareLogCycle::handOver(const Request &r)
{
    if (r.entry)
        WriteLogEntry(nullptr, r.entry, nullptr, {});
    if (r.clear)
        LogFileRequests::clearNow(r.clear->file, r.clear->listener, r.clear->done);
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

void SoftwareLogCycle::clearLog(const QString &file, QObject *listener,
                                std::function<void(const QString &)> done)
{
    Request r;
    r.clear = Clear{file, listener, std::move(done)};
    m_pending.append(std::move(r));
    if (!m_ticking)
        runPending();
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
    // A Clear Log goes to the log's folder now, behind the work of the ticks before it.
    if (r.clear) {
        handOver(r);
        return TickEnd::Done;
    }
    // A log that could not take its entry (or whose entry could not wait for it) is neither
    // delivered nor archived in this tick; a site that left its table writes the entry it took,
    // and no more.
    if (!r.counted || r.dropped)
        return TickEnd::Done;
    if (!SiteInTable(m_site)) {
        handOver(r);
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
    const LogSettings &log = m_site->Record()->Logging;
    if (log.LogFile != file) {
        readStatus(log.LogFile); // the log was named anew meanwhile: that one is looked at
        return;
    }
    // Archives the log was left owing (a kill, the end, an archive that could not be taken back)
    // are delivered beside its schedules, one at a time, and never hold them up. The log's folder
    // is looked at by the log's own work, once in a run (again at later ticks while it cannot be
    // listed: a share mounted late); later ticks claim what this run left owing.
    const LogIdentity::Id id = LogIdentity::known(file);
    if (!m_owedRunning) {
        if (!m_owed.isEmpty() || OwedArchives::listed(GetFolderPart(id.file))) {
            deliverNextOwed();
        } else {
            const bool started = LogIdentity::run<QString>(
                this, file,
                [](const QString &physical) {
                    LogFileWork::stepForTests("look");
                    const QString folder = GetFolderPart(physical);
                    return OwedArchives::look(folder) ? folder : QString();
                },
                [this, file, state](const QString &listedFolder) {
                    if (!listedFolder.isEmpty()) {
                        sayUnclaimed(listedFolder);
                        deliverNextOwed();
                    }
                    checkSchedules(file, state);
                });
            if (started)
                return;
        }
    }
    checkSchedules(file, state);
}

void SoftwareLogCycle::sayUnclaimed(const QString &folder)
{
    const QList<OwedArchives::Found> owed = OwedArchives::notAskedAbout(folder);
    if (owed.isEmpty())
        return;
    QSet<QString> kept;
    for (const QPointer<SiteState> &s : ProgramSiteTable().sites())
        if (s && s->Record())
            kept.insert(LogIdentity::known(s->Record()->Logging.LogFile).file);
    for (const OwedArchives::Found &f : owed)
        if (!kept.contains(f.log))
            WriteErrorLog(
                QStringLiteral("The archive \"") + f.pending + QStringLiteral("\" of the software log \"") +
                f.log +
                QStringLiteral("\" still owes its delivery, but no site keeps that log now; it is left "
                               "as it is."));
}

void SoftwareLogCycle::deliverNextOwed()
{
    if (m_owedRunning || !SiteInTable(m_site))
        return;
    if (m_owed.isEmpty())
        m_owed = OwedArchives::claim(LogIdentity::known(m_site->Record()->Logging.LogFile).file,
                                     wallMs(LogClock::now()));
    if (!m_owed.isEmpty())
        deliverOwed(m_site->HostPortIDx(), m_owed.takeFirst());
}

LogDeliveryOrder SoftwareLogCycle::deliveryOrder(const QString &key, const LogSettings &log,
                                                 const QDateTime &now)
{
    LogDeliveryOrder order;
    order.siteKey = key;
    order.file = log.LogFile;
    order.closeHtml = IsLogFileHtml(m_site) && IsLogFormatHtml(m_site);
    if (order.closeHtml)
        order.header = TakeLogHeader(m_site); // an empty log is delivered whole
    order.printHtml = IsLogFormatHtml(m_site);
    order.printTitle = GetFileNamePart(log.LogFile, 0);
    order.ext = GetFileNamePart(log.LogFile, 2).toLower();
    order.intervalText = DeliveryIntervalText(log.LogAutoEmail, log.LogAutoEmailDetails, log.LogSizeLimit);
    order.recipient = log.LogEmailAddr;
    order.subject = log.LogEmailSubj;
    order.mailSettings = Options().EmailSettings();
    order.archiveTime = now;
    return order;
}

void SoftwareLogCycle::deliverOwed(const QString &key, const OwedArchives::Found &found)
{
    // Delivered as what it is: named by its own log, closed if it is an HTML archive (whatever the
    // log's format is today), and sent with the site's settings as they stand now.
    const std::optional<OwedArchives::Pending> pending = OwedArchives::parse(found.pending);
    LogDeliveryOrder order = deliveryOrder(key, m_site->Record()->Logging, LogClock::now());
    order.file = found.log;
    order.printTitle = GetFileNamePart(found.log, 0);
    order.ext = GetFileNamePart(found.log, 2).toLower();
    order.header = IsLogFormatHtml(m_site) ? TakeLogHeader(m_site) : QString();
    order.print = pending->owed.print;
    order.email = pending->owed.email;
    order.resumeArchive = found.pending;
    order.resumeEarlierRun = found.earlierRun;
    m_owedRunning = true;
    DeliverLog(order, this, {}, [this](const LogDeliveryOutcome &) { m_owedRunning = false; });
}

void SoftwareLogCycle::checkSchedules(const QString &file, const PlainFile::Status &state)
{
    if (!SiteInTable(m_site)) {
        tickFinished();
        return;
    }
    const QString key = m_site->HostPortIDx();
    const LogSettings log = m_site->Record()->Logging;
    if (log.LogFile != file) {
        readStatus(log.LogFile);
        return;
    }
    const QDateTime now = LogClock::now();
    // A delivery made while the clock ran ahead lies in the future once the clock is set right: an
    // interval schedule then counts from now, or it would stay silent until the clock caught up.
    for (QDateTime *last : {&LastPrinted, &LastEmailed}) {
        if (last->isValid() && wallSeconds(*last) > wallSeconds(now))
            *last = now;
    }
    DueTimes dueAt;
    const bool emailDue = deliveryDue(1, log.LogAutoEmail, log.LogAutoEmailDetails, now, state, &dueAt[1]);
    const bool printDue = deliveryDue(0, log.LogAutoPrint, log.LogAutoPrintDetails, now, state, &dueAt[0]);
    m_judgedUntil = wallMs(now);
    if (!state.error.isEmpty()) {
        // Something is at the log's path that cannot be looked at as a log (a folder in its place,
        // a permission, a share that went away): a due delivery waits for it as for a log that
        // cannot be read. (A log that is simply missing ends the tick without
        // a word in the event list; a size-limit schedule has written its failed look at the log's
        // size to the error log.)
        if (emailDue || printDue) {
            LogFileWork::DeliveryRead look;
            look.readError = state.error;
            deliveryNotRead(key, file, look, true, dueAt);
            return;
        }
        tickFinished();
        return;
    }
    const bool sizeDue = state.plain && double(state.size) / 1024.0 >= double(log.LogSizeLimit);
    if (!state.plain || (!sizeDue && !emailDue && !printDue)) {
        tickFinished();
        return;
    }
    // At the size limit with "On reaching size limit", a log is archived only together with the
    // delivery that schedule asks for: while its 60-second gate holds that delivery, the archive
    // waits for the next tick (unless another schedule delivers the log now). A size-limit delivery
    // made while the archive was refused is not made again until the archive can be made, and then
    // goes with it.
    const std::array<bool, 2> due{printDue, emailDue};
    const std::array<bool, 2> atSizeLimit{log.LogAutoPrint == DeliveryAtSizeLimit,
                                          log.LogAutoEmail == DeliveryAtSizeLimit};
    bool gateHolds = false;
    for (int kind = 0; kind < 2; ++kind) {
        if (!atSizeLimit[kind])
            m_sizeDeliveryUnarchived[kind] = false;
        gateHolds = gateHolds || (atSizeLimit[kind] && sizeDue && !due[kind]);
    }
    if (gateHolds && !printDue && !emailDue) {
        tickFinished();
        return;
    }
    LogDeliveryOrder order = deliveryOrder(key, log, now);
    order.print = printDue;
    order.email = emailDue;
    // A kind whose size-limit delivery was made while the archive was refused goes only with an
    // archive made now, whichever schedule delivers the log.
    order.onlyWithArchive = {printDue && atSizeLimit[0] && m_sizeDeliveryUnarchived[0],
                             emailDue && atSizeLimit[1] && m_sizeDeliveryUnarchived[1]};
    // Once handed over, the delivery runs to its end whatever becomes of the site; the tick waits
    // for it while the cycle lives. Nothing else writes the log until it is archived.
    const auto handedOver = [this, dueAt, printDue, emailDue] {
        m_readFailureTold = false;
        markDelivered(dueAt);
        // Counted whatever the outcome: a failed print or an e-mail the mail client did not take is
        // not tried again at every tick.
        const QDateTime at = LogClock::now();
        if (printDue)
            LastPrinted = at;
        if (emailDue)
            LastEmailed = at;
    };
    DeliverLog(order, this, handedOver,
               [this, key, file, dueAt, due, atSizeLimit, handedOver](const LogDeliveryOutcome &done) {
                   if (done.read.vanished) {
                       // Another site's delivery of the same log took its rows first: this
                       // delivery is made by that one.
                       handedOver();
                       tickFinished();
                       return;
                   }
                   if (!done.read.archived.isEmpty()) {
                       m_sizeDeliveryUnarchived = {};
                   } else if (done.read.read()) {
                       for (int kind = 0; kind < 2; ++kind)
                           if (due[kind] && atSizeLimit[kind])
                               m_sizeDeliveryUnarchived[kind] = true;
                   }
                   if (!done.read.read() && !done.read.skipped)
                       deliveryNotRead(key, file, done.read, due[0] || due[1], dueAt);
                   else
                       tickFinished();
               });
}

void SoftwareLogCycle::deliveryNotRead(const QString &key, const QString &file,
                                       const LogFileWork::DeliveryRead &read, bool delivering,
                                       const DueTimes &dueAt)
{
    for (int kind = 0; kind < 2; ++kind)
        if (dueAt[kind])
            m_owedDue[kind] = dueAt[kind];
    if (!m_readFailureTold) {
        m_readFailureTold = true;
        const QString msg = LogNotReadText(file, read, delivering);
        PrintMsg(key, msg, false);
        WriteErrorLog(key + QStringLiteral(": ") + msg);
    }
    tickFinished();
}

void SoftwareLogCycle::markDelivered(const DueTimes &dueAt)
{
    for (int kind = 0; kind < 2; ++kind) {
        if (!dueAt[kind])
            continue;
        QList<qint64> &delivered = m_deliveredDue[kind];
        const auto remember = [&delivered](qint64 due) {
            if (delivered.contains(due))
                return;
            delivered.append(due);
            // The earliest goes: a clock set back lands among the latest due times.
            if (delivered.size() > MaxDeliveredDue)
                delivered.erase(std::min_element(delivered.begin(), delivered.end()));
        };
        remember(*dueAt[kind]);
        m_lastDelivered[kind] = *dueAt[kind];
        // A due time that waited for its log to be read is delivered with this one.
        if (m_owedDue[kind])
            remember(*m_owedDue[kind]);
        m_owedDue[kind].reset();
    }
}

bool SoftwareLogCycle::wasDelivered(int kind, qint64 due) const
{
    return m_lastDelivered[kind] == due || m_deliveredDue[kind].contains(due);
}

void SoftwareLogCycle::tickFinished()
{
    emit tickDone();
    runPending();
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
    const std::optional<qint64> due = dueTimeWithin(mode, details, judgedFrom(nowMs), nowMs);
    if (due && !wasDelivered(kind, *due))
        return due;
    const std::optional<qint64> &owed = m_owedDue[kind];
    if (owed && !wasDelivered(kind, *owed))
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
