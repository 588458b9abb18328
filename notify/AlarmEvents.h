// The 33 alarm events a notification entry can name: their list texts, the test that says whether
// an event is present at a site now (with the alarm name its e-mail quotes), and the condition
// under which an event that was handled is armed again.
//
// A channel, external-input or custom-LED event counts only while the site's display shows that
// gauge or LED enabled (SiteDisplay): a reset (disconnect) clears them, and showing the unit's data
// while connected sets them again. The re-arm condition looks only at the states themselves: the
// opposite state of every item of the event. Both read the unit's states only once a values page
// has been shown since the site was loaded or last connected: before that the record holds no
// state the unit has shown (blank after a load), and an alarm already on would be taken as cleared
// and then mailed as new when the first page shows it.
#pragma once
#include <QString>
#include <QStringList>

struct LocationRecord;
struct SiteDisplay;
class SiteState;

// Event indices with a meaning of their own; 0-32 are events, NoEmailEvent (33) never fires.
inline constexpr qint16 EmailEventCount = 33;
inline constexpr qint16 DisconnectedEvent = 32;
inline constexpr qint16 NoEmailEvent = 33;

// The list texts of the events in index order ("Lower ON (CH1)" ... "Disconnected").
const QStringList &EmailEventTexts();

// What the tests read of one site.
struct AlarmSiteView
{
    const LocationRecord &record;
    const SiteDisplay &display;
    QString key;             // the site key
    bool rowPresent = false; // the main list has a line with the key as its text
    bool rowChecked = false; // ... and its check box is set (connected)
    quint8 timeoutCnt = 0;   // the site's current count of request time-outs

    // The view of a site as it stands, with its line in the main list (LineOfSite).
    static AlarmSiteView of(const SiteState &site, const LocationRecord &record);
};

struct AlarmTestResult
{
    bool Present = false;
    QString AlarmName; // empty unless present
};

// Whether the event holds at the site now and, when it does, its alarm name: the unit's name of
// the alarm, input or LED with " ON (CH1)", " OFF (EXT2)", " ON (CUST1)"... ("A ON (CH1) and B ON
// (CH2)" for the AND events), or the site key and " disconnected". An index outside 0-32 is never
// present.
AlarmTestResult TestAlarmPresent(qint16 eventIdx, const AlarmSiteView &site);

// Whether a handled slot of this event is armed again: every item of the event is in the opposite
// state ("Disconnected": the site counts no time-outs). An index outside 0-32 never is.
bool AlarmRearmed(qint16 eventIdx, const AlarmSiteView &site);
