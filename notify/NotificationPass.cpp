#include "NotificationPass.h"

#include "AlarmEvents.h"
#include "MailClient.h"
#include "NotifyClock.h"
#include "ProgramOptions.h"
#include "SiteEvents.h"
#include "SiteState.h"
#include "SiteTable.h"
#include "TimeWindow.h"
#include "modConvert.h"
#include "modDynVars.h"
#include "modMain.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace {
constexpr NotificationPass::AlarmSentState Armed{std::nullopt, false};

// How long an alarm has lasted, in whole seconds: rounded to the nearest, so that a tick that comes
// a little early or late after the one that first saw it still counts its ten seconds.
qint64 secondsSince(qint64 sinceMs, qint64 nowMs)
{
    return (nowMs - sinceMs + 500) / 1000;
}

// An entry as the pass reads it: its recipient, wait and event as numbers. Two texts that read the
// same (" 1" and "1", "007" and "7") are the same entry.
std::array<double, 3> entryFields(const QString &entry)
{
    const QStringList f = entry.split(QChar(8));
    return {ReadNumber(f.value(0)), ReadNumber(f.value(1)), ReadNumber(f.value(2))};
}
} // namespace

bool isDuringValidTime(const QString &timeWindow)
{
    return TimeWindow::IsInside(timeWindow, NotifyClock::localNow().time());
}

NotificationPass::NotificationPass(SiteState *site) : SiteNotification(site), m_site(site) {}

NotificationPass *NotificationPass::of(SiteState *site)
{
    return SitePart<NotificationPass>(site);
}

void NotificationPass::InitAlarmSentStates()
{
    m_alarmSent.fill(AlarmSentState{});
    m_entryOf.fill(QString());
    m_swept = false;
}

void NotificationPass::tmrProcessEmails_Timer()
{
    run(false);
}

void NotificationPass::DisconnectNotify()
{
    run(true);
}

WinTimer *NotificationPass::tmrProcessEmails()
{
    m_site->Load();
    return notificationTimer();
}

bool NotificationPass::RefreshSiteIDx()
{
    SiteTable *table = m_site->Table();
    SiteIDx = table ? table->indexOfSite(m_site) : qint16(-1);
    return SiteIDx >= 0;
}

void NotificationPass::run(bool disconnecting)
{
    if (m_running) {
        // A tick that comes while a pass waits on its log entry is left out (the next one follows
        // in ten seconds); a disconnect is carried out as soon as the pass ends.
        m_disconnectPending = m_disconnectPending || disconnecting;
        return;
    }
    // A site dropped before its first pass (a unit already unreachable or refusing the log-in when
    // the workspace loads): its slots have been handled since the load, and no sweep has armed its
    // "Disconnected" entries yet. They are armed here, so that the drop is mailed as it is for a
    // site that had run a pass.
    if (disconnecting && !m_swept && RefreshSiteIDx()) {
        followEntries();
        m_swept = true;
        const LocationRecord &rec = *m_site->Record();
        for (size_t i = 0; i < m_alarmSent.size(); ++i)
            if (!rec.NotifyInfo[i].isEmpty() &&
                m_entries.entryInfo(int(i), rec.NotifyInfo[i]).EventIdx == DisconnectedEvent)
                m_alarmSent[i] = Armed;
    }
    const QPointer<NotificationPass> self(this);
    m_running = true;
    bool mode = disconnecting;
    for (;;) {
        Disconnecting = mode;
        pass();
        if (!self)
            return; // the site went away while the log entry waited
        Disconnecting = false;
        emit passDone();
        if (!self)
            return;
        if (!m_disconnectPending)
            break;
        m_disconnectPending = false;
        mode = true;
    }
    m_running = false;
}

void NotificationPass::followEntries()
{
    const LocationRecord &rec = *m_site->Record();
    if (std::equal(m_entryOf.begin(), m_entryOf.end(), rec.NotifyInfo.begin()))
        return;
    std::array<std::optional<std::array<double, 3>>, SlotCount> before;
    for (size_t j = 0; j < before.size(); ++j)
        if (!m_entryOf[j].isEmpty())
            before[j] = entryFields(m_entryOf[j]);
    std::array<bool, SlotCount> taken{};
    std::array<AlarmSentState, SlotCount> moved{};
    for (size_t i = 0; i < moved.size(); ++i) {
        const QString &entry = rec.NotifyInfo[i];
        if (entry.isEmpty())
            continue;
        const std::array<double, 3> fields = entryFields(entry);
        // The first state not yet taken of the same entry: entries keep their order when the list
        // is packed, so equal entries keep theirs too.
        for (size_t j = 0; j < before.size(); ++j) {
            if (!taken[j] && before[j] && *before[j] == fields) {
                taken[j] = true;
                moved[i] = m_alarmSent[j];
                break;
            }
        }
    }
    m_alarmSent = moved;
    std::copy(rec.NotifyInfo.begin(), rec.NotifyInfo.end(), m_entryOf.begin());
}

void NotificationPass::pass()
{
    // A site that its table no longer holds is not tested (its index is -1 then).
    if (!RefreshSiteIDx())
        return;
    followEntries();
    const QPointer<NotificationPass> self(this);
    int handled = 0;
    for (size_t i = 0; i < m_alarmSent.size(); ++i) {
        AlarmSentState &slot = m_alarmSent[i];
        const LocationRecord &rec = *m_site->Record();
        const QString &entry = rec.NotifyInfo[i];
        if (entry.isEmpty()) {
            slot.Triggered = true;
            continue;
        }
        if (slot.Triggered)
            continue; // waits for the sweep
        const AlarmEmailInfo info = m_entries.entryInfo(int(i), entry);
        if (info.Email.isEmpty()) {
            slot.Triggered = true;
            continue;
        }
        if (Disconnecting && info.EventIdx != DisconnectedEvent) {
            // The display is reset with the connection: an alarm that was waiting out its delay
            // counts again from its next sighting once the site is back, instead of being lost.
            slot = Armed;
            continue;
        }
        const AlarmTestResult result = TestAlarmPresent(info.EventIdx, AlarmSiteView::of(*m_site, rec));
        if (!result.Present) {
            slot = Armed; // a delay that had begun starts again at the next occurrence
            continue;
        }
        const qint64 now = NotifyClock::elapsedMs();
        if (!slot.SentTime)
            slot.SentTime = now;
        if (secondsSince(*slot.SentTime, now) < info.DelaySec && !Disconnecting)
            continue;
        // Handled before the log entries, which may wait: a pass that runs meanwhile skips it.
        slot.Triggered = true;
        ++handled;
        if (isDuringValidTime(info.TimeWindow))
            sendAlarmEmail(info, result.AlarmName);
        if (!self || !RefreshSiteIDx())
            return;
    }
    if (handled > 0) {
        // Each handled entry takes its software-log entry; those of one pass are written in one
        // batch, by the site's software-log cycle.
        emit SiteEvents::instance()->logNowRequested(m_site, handled);
        if (!self || !RefreshSiteIDx())
            return;
        // The site was dropped while the entries waited: the disconnecting pass that follows
        // takes over the sweep.
        if (m_disconnectPending && !Disconnecting)
            return;
    }
    TestAlarmNOTPresent();
}

void NotificationPass::TestAlarmNOTPresent()
{
    // The entries may have been rewritten while the pass's log entries were taken.
    followEntries();
    m_swept = true;
    const LocationRecord &rec = *m_site->Record();
    const AlarmSiteView view = AlarmSiteView::of(*m_site, rec);
    for (size_t i = 0; i < m_alarmSent.size(); ++i) {
        AlarmSentState &slot = m_alarmSent[i];
        if (!slot.Triggered || rec.NotifyInfo[i].isEmpty())
            continue;
        const AlarmEmailInfo &info = m_entries.entryInfo(int(i), rec.NotifyInfo[i]);
        if (!info.Email.isEmpty() && AlarmRearmed(info.EventIdx, view))
            slot = Armed;
    }
}

void NotificationPass::sendAlarmEmail(const AlarmEmailInfo &info, const QString &alarmName)
{
    const EmailSettingsRecord &es = Options().EmailSettings();
    // The alarm name goes in first, so that variables inside a unit's label expand too. The mail
    // is plain text: nothing is HTML-escaped, and the mail client cleans the subject line.
    const auto expand = [&](QString text) {
        text.replace(QStringLiteral("%alarmname"), alarmName, Qt::CaseSensitive);
        return ProcDynDataReplacements(m_site, text, DynVarTarget::Text);
    };
    const QString body = QStringLiteral("http://") + m_site->HostPortIDx() + QStringLiteral("\r\n\r\n") +
                         expand(es.AdditionalMsg);
    const QString subject = expand(es.Subject);
    // A message that is not sent is named by its site's key, as the error log names a site, and
    // by its alarm where the subject does not name it.
    MailOrigin origin;
    origin.site = m_site->HostPortIDx();
    const QString alarm = expand(QStringLiteral("%alarmname"));
    if (!alarm.isEmpty() && !subject.contains(alarm))
        origin.about = QStringLiteral("the alarm \"") + alarm + QLatin1Char('"');
    SendMailMessage(m_site->Caption(), es.SMTPServer, es.SMTPPort, es.SendersName, es.SendersEmail,
                    info.Email, subject, body, EmailAuthentication(es), es.UseOutlook, QStringLiteral("plain"),
                    origin);
}
