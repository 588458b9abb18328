#include "SiteParts.h"

#include "SiteEvents.h"
#include "Twips.h"
#include "WinTimer.h"

#include <cmath>

namespace {
// Outer size of a monitor window that was never placed, twips.
constexpr int WindowWidthTwips = 11050;
constexpr int WindowHeightTwips = 4300;

// The period of the notification passes, ms.
constexpr int NotificationPeriod = 10000;

// The n-th site loaded in this run ticks its notification pass at n times the golden ratio (its
// fractional part) of the period: however many sites there are, the points fill the period
// evenly, so a workspace of a thousand sites runs one pass every few milliseconds instead of all
// passes in one block.
int NotificationPhase(int period)
{
    static quint64 loaded = 0;
    const double golden = 0.6180339887498949;
    const double f = std::fmod(double(loaded++) * golden, 1.0);
    return int(f * period);
}
} // namespace

SiteWindowState::SiteWindowState(SiteState *site)
    : QObject(site), m_site(site),
      m_windowFrame(0, 0, Twips::toPixels(WindowWidthTwips), Twips::toPixels(WindowHeightTwips))
{}

void SiteWindowState::setWindowVisible(bool visible)
{
    if (visible == m_windowVisible)
        return;
    m_windowVisible = visible;
    emit windowVisibleChanged(visible);
    emit SiteEvents::instance()->windowVisibleChanged(m_site, visible);
}

void SiteWindowState::setWindowFrame(const QRect &frame)
{
    m_windowFrame = frame;
    emit windowFrameChanged();
}

void SiteWindowState::ResetLocation()
{
    Display.gaugeEnabled.fill(false);
    Display.ledCustEnabled.fill(false);
    Display.ledExtEnabled.fill(false);
    Display.relaysEnabled = false;
    Display.alarmStatesEnabled = false;
    Display.logNowEnabled = false;
    Display.resetSinceRender = Display.rendered;
    emit displayReset();
}

SiteLogSchedule::SiteLogSchedule(SiteState *site)
    : QObject(site), m_tmrLogTMR(new WinTimer(this, 60000, false))
{
    // The minute count may run a quarter of a second late, so the sites' minute ticks share
    // wake-ups.
    m_tmrLogTMR->setSlack(250);
}

void SiteLogSchedule::stopForUnload()
{
    m_tmrLogTMR->setEnabled(false);
}

void SiteLogSchedule::SetLoggingParams(bool restartLog, qint16 newInterval)
{
    if (newInterval == 0) {
        m_tmrLogTMR->setEnabled(false);
        return;
    }
    if (restartLog)
        LogCounter = 0;
    LogInterval = newInterval;
    m_tmrLogTMR->setEnabled(true);
}

SiteNotification::SiteNotification(SiteState *site) : QObject(site) {}

void SiteNotification::startNotifications()
{
    resetSlots();
    if (m_tmrProcessEmails)
        return;
    m_tmrProcessEmails = new WinTimer(this, NotificationPeriod, false);
    m_tmrProcessEmails->setPhase(NotificationPhase(NotificationPeriod));
    // Passes falling due within 50 ms of each other share one wake-up of the program.
    m_tmrProcessEmails->setSlack(50);
    m_tmrProcessEmails->setEnabled(true);
    connect(m_tmrProcessEmails, &WinTimer::timeout, this, [this] { runPass(); });
}

void SiteNotification::setNotificationTimerEnabled(bool enabled)
{
    if (m_tmrProcessEmails)
        m_tmrProcessEmails->setEnabled(enabled);
}

const SiteDisplay &SiteDisplayOf(const SiteState *site)
{
    static const SiteDisplay none;
    const SiteWindowState *state = ExistingSitePart<SiteWindowState>(site);
    return state ? state->display() : none;
}
