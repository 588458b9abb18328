// The parts of a site that the subsystems on top of the site core keep with it, as far as the core
// and its neighbours reach them: what the monitor window shows and where it stands, the
// software-log cycle's schedule and the notification pass's timer and disconnect pass. A subsystem implements
// the interface in a child object of the site (see SitePart) and names, once at start-up, how to make one;
// the core finds the part of a site, or has it made, through the functions below and never includes the
// subsystem's headers. Until a subsystem named its maker no part of that kind is made: the site then has no
// window place to keep, no log cycle to run and no notification pass.
#pragma once
#include "LocationRecord.h"
#include "SiteState.h"

#include <QObject>
#include <QRect>

#include <array>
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
};

// What the monitor window shows of the site: the record as last shown and which parts are enabled.
// UpdateData sets it from the record while the site is connected; ResetLocation clears what is
// enabled.
struct SiteDisplay
{
    // The record as UpdateData last showed it: a window made later draws this, not a record that
    // changed since without being shown (a page read while the site was not connected).
    ShownRecord record;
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
};

// What a site's monitor window shows and where it stands (kept while no window exists).
class SiteWindowState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const SiteDisplay &display() const = 0;
    // Whether the window is shown, and its outer rectangle (frame included) in pixels.
    virtual bool WindowVisible() const = 0;
    virtual void setWindowVisible(bool visible) = 0;
    virtual QRect WindowFrame() const = 0;
    // Places the window (a shown window moves there at once).
    virtual void setWindowFrame(const QRect &frame) = 0;
    // Clears and disables what the window shows; captions, scales and states keep their values.
    virtual void ResetLocation() = 0;
};

// The schedule of a site's software-log cycle.
class SiteLogSchedule : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts, restarts or stops the cycle: newInterval 0 stops the timer and keeps the interval;
    // otherwise restartLog sets the count to 0, the interval takes newInterval and the timer runs.
    virtual void SetLoggingParams(bool restartLog, qint16 newInterval) = 0;
};

// The notification pass of a site as the core drives it: the pass's timer runs from the site's
// load, stops while the site is disconnected and when it is let go, and a site that stopped
// answering gets one pass in disconnecting mode.
class SiteNotification : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The site was loaded: every slot starts handled and the timer runs, at the site's own phase.
    virtual void startNotifications() = 0;
    // Starts or stops the timer (once it was started at the load).
    virtual void setNotificationTimerEnabled(bool enabled) = 0;
    // One pass in disconnecting mode.
    virtual void notifyDisconnect() = 0;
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
