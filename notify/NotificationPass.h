// The notification pass of one site. Every ten seconds (the site's tmrProcessEmails) it looks at
// the site's 20 notification entries; an entry whose event has been present for the entry's delay
// is handled once: mailed to its recipient when the recipient's daily time window is open, and
// noted in the site's software log either way. A handled entry waits until its event's state has
// reversed before it can fire again. When the site core drops a site that stopped answering, one
// extra pass in disconnecting mode mails the "Disconnected" entries at once.
//
// Each slot's state belongs to the entry it was evaluated for. The settings window writes the
// entries back packed (a removed entry moves the ones after it up a slot): at every pass a state
// moves with its entry to the entry's new slot, and an entry new to a slot starts as an entry
// loaded with the site does (handled until its event's state has reversed).
//
// The pass belongs to its site (a child of the SiteState, the site's notification part) with its
// timer, which runs from the site's load, and runs whether or not the site's monitor window exists. It never
// waits itself; only the software-log entry may (while it prints), and a pass that comes meanwhile is left
// out (a tick) or run right after (a disconnect).
#pragma once
#include "SiteParts.h"

#include <QObject>
#include <QString>

#include "NotifyEntryCache.h"

#include <array>
#include <optional>

class SiteState;
class WinTimer;

class NotificationPass : public SiteNotification
{
    Q_OBJECT
public:
    static constexpr int SlotCount = 20;

    // The state of one notification slot: armed (not triggered, not seen), pending (not triggered,
    // seen since firstSeen) or handled (triggered, waiting to be armed again).
    struct AlarmSentState
    {
        std::optional<qint64> SentTime; // when the event was first seen present (NotifyClock ms)
        bool Triggered = true;
    };

    explicit NotificationPass(SiteState *site);
    // The pass of a site, made at its first use; it lives as long as the site.
    static NotificationPass *of(SiteState *site);

    // All slots handled: the first sweep after the site's first values page arms those whose
    // event's state is reversed. Run when the site is loaded.
    void InitAlarmSentStates();
    // One pass.
    void tmrProcessEmails_Timer();
    // One pass in disconnecting mode: delays are ignored and only "Disconnected" entries are
    // tested; an alarm of another entry that was waiting out its delay is armed again, so that it
    // counts anew once the site is back.
    void DisconnectNotify();

    // The ten-second timer of the passes, made at the site's load (which this loads); null for a
    // site that is being let go before it was loaded.
    WinTimer *tmrProcessEmails();
    // The index of the site in its table as the pass last saw it (0 until its first pass).
    qint16 SiteIDx = 0;
    // Sets SiteIDx to the site's index in its table now (-1 once it has left the table); true
    // while the table holds the site.
    bool RefreshSiteIDx();
    // A pass in disconnecting mode is running.
    bool Disconnecting = false;

    const std::array<AlarmSentState, SlotCount> &AlarmSent() const { return m_alarmSent; }

signals:
    // A pass ended (for observers).
    void passDone();

protected:
    void resetSlots() override { InitAlarmSentStates(); }
    void runPass() override { tmrProcessEmails_Timer(); }
    void runDisconnectPass() override { DisconnectNotify(); }

private:
    void run(bool disconnecting);
    // Moves the slot states along with their entries when the site's entries were rewritten.
    void followEntries();
    void pass();
    void TestAlarmNOTPresent();
    void sendAlarmEmail(const AlarmEmailInfo &info, const QString &alarmName);

    SiteState *m_site;
    NotifyEntryCache m_entries;
    std::array<AlarmSentState, SlotCount> m_alarmSent{};
    // The entry text each slot's state was evaluated for (empty: none).
    std::array<QString, SlotCount> m_entryOf{};
    bool m_running = false;
    bool m_disconnectPending = false;
    bool m_swept = false; // a sweep has run since the slots were set (each then starts handled)
};

// Whether the local time now lies inside a recipient's daily time window.
bool isDuringValidTime(const QString &timeWindow);
