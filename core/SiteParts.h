// The parts of a site that the subsystems on top of the site core keep with it, as far as the core
// and its neighbours reach them: what the monitor window shows and where it stands, the
// software-log cycle's schedule and the notification pass's timer and disconnect pass. Each part
// keeps here the state the core drives (a place, a timer, a count) and tells its subsystem through
// signals or steps it overrides; a subsystem derives its part from it as a child object of the site
// (see SitePart), may add to a step (the monitor's parts load the site first), and names, once at
// start-up, how to make one. The core finds the part of a site, or has it made, through the
// functions below and never includes the subsystem's headers. Until a subsystem named
// its maker no part of that kind is made: the site then has no window place to keep, no log cycle
// to run and no notification pass.
#pragma once
#include "LocationRecord.h"
#include "SiteState.h"

#include <QObject>
#include <QRect>

class WinTimer;

#include <array>
#include <memory>
#include <optional>

// The parts of a site record that its monitor window draws (a record itself is never copied).
struct ShownRecord
{
    std::array<ChannelInfo, 4> Channels;
    std::array<ChannelAlarm, 4> LowerAlarm;
    std::array<ChannelAlarm, 4> UpperAlarm;
    std::array<IndicatorInfo, 2> CustomLED;
    std::array<IndicatorInfo, 2> ExtInput;
    std::array<RelayInfo, 6> Relay;
    std::array<QString, 9> AlarmSeq;
    std::array<QString, 9> AlarmLabel;
    qint32 AlarmStateBits = 0;
    bool TempInCelsius = false;
};

// What the monitor window shows of the site: the record as last shown and which parts are enabled.
// UpdateData sets it from the record while the site is connected; ResetLocation clears what is
// enabled.
struct SiteDisplay
{
    // The record as UpdateData last showed it, kept as a copy by the monitor's part from the reset
    // of the display (the site disconnects) until UpdateData shows the record again: a window made
    // meanwhile draws this, not a record that changed since without being shown (a page read while
    // the site was not connected). Without a copy, what was last shown is the record itself: while
    // the site is connected every page read is shown at once. A copy for every site would cost more
    // than the rest of its display.
    std::shared_ptr<const ShownRecord> keptRecord;
    std::array<bool, 4> gaugeEnabled{}; // CH(0)-CH(3)
    std::array<bool, 2> ledCustEnabled{};
    std::array<bool, 2> ledExtEnabled{};
    bool relaysEnabled = false;
    bool alarmStatesEnabled = false;
    bool logNowEnabled = false;
    // The gauges' alarm thresholds (raw 0-255); none until a record set them.
    std::array<std::optional<quint8>, 4> lowerThreshold{};
    std::array<std::optional<quint8>, 4> upperThreshold{};
    // The record has been shown at least once, and the widgets were reset after the last showing.
    bool rendered = false;
    bool resetSinceRender = false;
    // A values page has been shown (UpdateData while the site is connected) since the site was
    // loaded or last connected. Until then the record's alarm, input and LED states are not the
    // unit's as shown (a blank record after a load, or one read while the site was offline), and
    // the unit's events are neither present nor armed again on them. A disconnect keeps it: what
    // was shown before the drop still counts for the pass that follows it.
    bool valuesShownSinceConnect = false;
};

// What a site's monitor window shows and where it stands, kept with the site as data so that it
// holds while no window exists: the window is a view of it, made only when it is first shown. The
// monitor subsystem's part adds what only its windows use.
class SiteWindowState : public QObject
{
    Q_OBJECT
public:
    explicit SiteWindowState(SiteState *site);

    // What the window shows; UpdateData sets it from the record while the site is connected.
    SiteDisplay Display;
    const SiteDisplay &display() const { return Display; }

    // Whether the window is shown, and its outer rectangle (frame included) in pixels. While the
    // window is hidden the rectangle is where it stood when last shown, or where it was last
    // placed; an open window writes its place here when it hides and before a workspace save.
    bool WindowVisible() const { return m_windowVisible; }
    void setWindowVisible(bool visible);
    QRect WindowFrame() const { return m_windowFrame; }
    // Places the window (a shown window moves there at once).
    void setWindowFrame(const QRect &frame);
    // Records where an open window stands, without moving it.
    void recordWindowFrame(const QRect &frame) { m_windowFrame = frame; }
    // Clears and disables what the window shows; captions, scales and states keep their values.
    // The monitor's part loads the site first.
    virtual void ResetLocation();

signals:
    void displayReset();
    void windowVisibleChanged(bool visible);
    void windowFrameChanged();

private:
    SiteState *m_site;
    bool m_windowVisible = false;
    QRect m_windowFrame;
};

// The schedule of a site's software-log cycle: the one-minute log timer and the count of its ticks
// toward the site's log interval. The monitor subsystem's cycle runs on the timer's ticks.
class SiteLogSchedule : public QObject
{
    Q_OBJECT
public:
    explicit SiteLogSchedule(SiteState *site);

    // The count: a tick counts toward LogInterval and writes an entry when it is reached.
    qint16 LogInterval = 0;
    qint16 LogCounter = 0;

    // Starts, restarts or stops the cycle: newInterval 0 stops the timer and keeps the interval;
    // otherwise restartLog sets the count to 0, the interval takes newInterval and the timer runs.
    // The monitor's cycle loads the site first.
    virtual void SetLoggingParams(bool restartLog, qint16 newInterval);
    // The site is being let go: the timer stops for good (the site unloading calls it).
    void stopForUnload();

protected:
    // The one-minute log timer (stopped until the site is connected, and when it is let go).
    WinTimer *logTimer() const { return m_tmrLogTMR; }

private:
    WinTimer *m_tmrLogTMR;
};

// The notification pass of a site as the core drives it: the pass's ten-second timer runs from the
// site's load, stops while the site is disconnected and when it is let go, and a site that stopped
// answering gets one pass in disconnecting mode. The notify subsystem's pass overrides the steps.
class SiteNotification : public QObject
{
    Q_OBJECT
public:
    explicit SiteNotification(SiteState *site);

    // The site was loaded: the slots start anew (slotsReset) and the timer runs, made at the first
    // load; the n-th site loaded in the run ticks at its own phase of the period.
    void startNotifications();
    // Starts or stops the timer (once it was started at the load).
    void setNotificationTimerEnabled(bool enabled);
    // One pass in disconnecting mode.
    void notifyDisconnect() { runDisconnectPass(); }

protected:
    // The steps of the pass (none here): the slots start anew; a tick of the timer; a pass in
    // disconnecting mode. Called directly, so a site's pass costs no connections of its own.
    virtual void resetSlots() {}
    virtual void runPass() {}
    virtual void runDisconnectPass() {}

    // The timer of the passes; null until the site's first load.
    WinTimer *notificationTimer() const { return m_tmrProcessEmails; }

private:
    WinTimer *m_tmrProcessEmails = nullptr;
};

// How the part Part of a site is made, as its subsystem named it at start-up (none before).
template <typename Part> struct SitePartMaker
{
    static inline Part *(*make)(SiteState *site) = nullptr;
};

template <typename Part> void ProvideSitePart(Part *(*make)(SiteState *site))
{
    SitePartMaker<Part>::make = make;
}

// The site's part that implements Part when one was made; null otherwise.
template <typename Part> Part *ExistingSitePart(const SiteState *site)
{
    return site ? site->findChild<Part *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The site's part that implements Part, made now when there is none; null for no site, or while no
// subsystem provides that part.
template <typename Part> Part *SitePartOf(SiteState *site)
{
    if (Part *part = ExistingSitePart<Part>(site))
        return part;
    return site && SitePartMaker<Part>::make ? SitePartMaker<Part>::make(site) : nullptr;
}

// What the site's monitor window shows; nothing enabled and nothing shown while the site has no
// window state.
const SiteDisplay &SiteDisplayOf(const SiteState *site);
