// The software-log cycle of one site. Each tick of the site's log timer (once a minute) counts toward the
// site's log interval and writes an entry when it is reached; every tick then checks the print and e-mail
// schedules and the size limit, and when one of them is due it archives the log (an HTML archive closed),
// and prints and/or e-mails the archive. "Log Now" writes an entry at once.
//
// A tick never runs inside another tick of the same site: a tick or a "Log Now" that arrives
// while one runs (a question box lets other events run, the log is read or printed) is carried out
// right after it. A delivery does not hold up the program: the log is read and printed away from
// the UI thread, and the tick goes on when that work has ended (LogDelivery: archive, close,
// read, print, e-mail). The cycle works on its own site, and only while the site's table holds it: a
// rebuilt site table never sends the entry to another site. The file work of a tick (the entry,
// the look at the log's size, the delivery) runs on the worker of the log's folder; the tick goes
// on with its outcome, and an entry that waits meanwhile keeps the time and data of its request.
// What the cycle has taken on is carried out whatever becomes of the site: when the site goes (a
// workspace load, Remove Location, the end), the entries and Clear Log requests that wait for
// their tick go to their log's folder without one, and a delivery under way runs to its end.
#pragma once
#include "LogDelivery.h"
#include "OwedArchives.h"
#include "PlainFile.h"
#include "SiteParts.h"
#include "modSoftwareLog.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class SiteState;
class WinTimer;

// The delivery schedules offered for printing and e-mail; the byte stored is the index.
enum DeliveryMode : quint8 {
    DeliveryDisabled = 0,
    DeliveryEveryHour = 1,
    DeliveryEvery3Hours = 2,
    DeliveryEvery12Hours = 3,
    DeliveryEveryDay = 4,
    DeliveryEveryWeek = 5,
    DeliveryEveryMonth = 6,
    DeliveryAtSizeLimit = 7,
};

// The interval as the delivery e-mail names it. details: byte 0 the hour, byte 1 the weekday
// (0 = Sunday) or the day of the month minus one.
QString DeliveryIntervalText(quint8 mode, const std::array<quint8, 2> &details, qint16 sizeLimit);

class SoftwareLogCycle : public SiteLogSchedule
{
    Q_OBJECT
public:
    explicit SoftwareLogCycle(SiteState *site);
    // Entries taken and still waiting for their tick are written all the same.
    ~SoftwareLogCycle() override;

    // The cycle of a site, made at its first use; it lives as long as the site.
    static SoftwareLogCycle *of(SiteState *site);

    // The cycle's delivery times (the count and the timer are the schedule's).
    QDateTime LastPrinted;
    QDateTime LastEmailed;

    // The one-minute log timer (this loads the site).
    WinTimer *tmrLogTMR();
    // Loads the site, then starts, restarts or stops the cycle (nothing while the site is being
    // let go).
    void SetLoggingParams(bool restartLog, qint16 newInterval) override;

    // Takes a software-log entry at once and runs the rest of a tick.
    void cmdLogNow_Click();
    // The same for several entries at once, written in one batch.
    void TakeLogEntries(int entries);
    // Cuts the log file to length 0 (Clear Log) after the requests the cycle holds now: after the
    // entries taken before it and the delivery of a tick under way, before those taken after it.
    // The cut is carried out whatever becomes of the cycle or of the listener; done gets its
    // outcome (the reason when nothing was cut) while the listener lives.
    void clearLog(const QString &file, QObject *listener, std::function<void(const QString &error)> done);

    // One tick of the log timer.
    void timerTick();
    // Sets the count to the interval and runs a tick at once, also while the timer is stopped; the
    // tick writes `entries` entries in one batch.
    void logNow(int entries = 1);

    // Whether a delivery of that kind (1 = e-mail, any other value = print) is due now. A schedule
    // at a fixed time (every day, week or month at an hour) is due when its time lies in the minute
    // up to now or, while the timer runs, since the cycle's previous check: a minute tick that
    // comes late (it may, to share a wake-up) judges the time since the tick before it, so a due
    // time between two ticks is never skipped, and never taken before it has come. A due time is
    // delivered once, whatever the clock does: not again when the clock is set back over it, and
    // the next one after a clock set back or forward is delivered at its time; a clock set forward
    // over due times gives one delivery for them, not one for each. A due time whose log could not
    // be looked at or read stays due until a check that can read it.
    bool CheckDeliveryConditions(int kind, quint8 mode, const std::array<quint8, 2> &details) const;

    // A tick is running (or waiting for its log to be read or printed).
    bool isTicking() const { return m_ticking; }

signals:
    // A tick ran (for observers; the work is done by then).
    void tickDone();

private:
    enum class Kind { Timer, LogNow };
    // The operator's Clear Log, waiting for the requests before it.
    struct Clear
    {
        QString file;
        QPointer<QObject> listener;
        std::function<void(const QString &error)> done;
    };
    struct Request
    {
        bool counted = false;       // the site was in its table when the request came
        LogEntryPtr entry;          // taken when the count reached the interval
        bool dropped = false;       // the entry was due but could not wait for its log's folder
        std::optional<Clear> clear; // a Clear Log, not a tick
    };
    // How a tick's first part ended.
    enum class TickEnd { Done, Waiting };
    using DueTimes = std::array<std::optional<qint64>, 2>; // print, e-mail
    void request(Kind kind, int entries);
    // Hands a request over to the log's folder without a tick (the site went).
    static void handOver(const Request &r);
    // Runs the waiting requests one after another, until none is left or one waits for its work.
    void runPending();
    // One tick: the request's entry goes to the log's folder, or the log's state is read there.
    TickEnd tmrLogTMR_Timer(const Request &r);
    // The rest of the tick once the log's state is known: the schedules and the size limit, and a
    // delivery when one is due.
    void readStatus(const QString &file);
    // The archives the log was left owing (a kill, the end, a log that could not be taken back)
    // are delivered beside the schedules, one at a time; the schedules and the size limit are
    // checked at every tick.
    void checkDeliveries(const QString &file, const PlainFile::Status &state);
    void checkSchedules(const QString &file, const PlainFile::Status &state);
    // The order of a delivery of the site's log as its settings stand now.
    LogDeliveryOrder deliveryOrder(const QString &key, const LogSettings &log, const QDateTime &now);
    // The next owed archive of the log, when none is being delivered: claimed, and delivered
    // without the tick waiting for it.
    void deliverNextOwed();
    void deliverOwed(const QString &key, const OwedArchives::Found &owed);
    // Owed archives of a folder just listed that no site's log claims: said once in the error log.
    static void sayUnclaimed(const QString &folder);
    // The end of a tick that waited: the next waiting request runs.
    void tickFinished();
    // dueAt (when given) receives the due time of a schedule at a fixed time that is due.
    bool deliveryDue(int kind, quint8 mode, const std::array<quint8, 2> &details, const QDateTime &now,
                     const PlainFile::Status &log, std::optional<qint64> *dueAt = nullptr) const;
    // Where the span that a check at nowMs judges begins (local time as written, ms).
    qint64 judgedFrom(qint64 nowMs) const;
    // The due time of a schedule at a fixed time that a check at nowMs delivers, if any.
    std::optional<qint64> dueToDeliver(int kind, quint8 mode, const std::array<quint8, 2> &details,
                                       qint64 nowMs) const;
    // The log could not be looked at, closed or read for the delivery: nothing is delivered or
    // archived, the event list says why (once until a log is read again), and its due times stay
    // due.
    void deliveryNotRead(const QString &key, const QString &file, const LogFileWork::DeliveryRead &read,
                         bool delivering, const DueTimes &dueAt);
    void markDelivered(const DueTimes &dueAt);
    // Whether the due time of that kind was delivered.
    bool wasDelivered(int kind, qint64 due) const;

    SiteState *m_site;
    bool m_ticking = false;
    QList<Request> m_pending;
    // The schedules have been judged up to this time (local time as written, ms): the last check,
    // or the start of the timer.
    std::optional<qint64> m_judgedUntil;
    // The due times delivered of each kind (print, e-mail), local time as written (ms): a clock set
    // back over one of them does not deliver it again. The latest MaxDeliveredDue of each kind are
    // kept (a month of daily ones), so a clock set back by up to a month delivers nothing twice;
    // set back further, a due time older than those may go again, once. The due time delivered last
    // is kept besides, also when it is older than the rest.
    static constexpr qsizetype MaxDeliveredDue = 32;
    std::array<QList<qint64>, 2> m_deliveredDue;
    std::array<std::optional<qint64>, 2> m_lastDelivered;
    // A due time of each kind whose log could not be read: delivered by the next check that reads it.
    DueTimes m_owedDue;
    // The event list has said that the log could not be read; said again once a log was read.
    bool m_readFailureTold = false;
    // Archives of the log left owing their delivery, claimed, to be delivered one at a time.
    QList<OwedArchives::Found> m_owed;
    bool m_owedRunning = false; // one of them is being delivered
    // Of each kind (print, e-mail): a delivery at the size limit was made while the archive was
    // refused. It is not made again for the size limit until the archive is made; then it goes
    // with that archive.
    std::array<bool, 2> m_sizeDeliveryUnarchived{};
};
