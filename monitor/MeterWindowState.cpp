#include "MeterWindowState.h"

#include "SiteEvents.h"
#include "Twips.h"

namespace {
// Outer size of a monitor window that was never placed, twips.
constexpr int WindowWidthTwips = 11050;
constexpr int WindowHeightTwips = 4300;

QRect pixelsOf(const QRect &twips)
{
    return QRect(Twips::toPixels(twips.x()), Twips::toPixels(twips.y()), Twips::toPixels(twips.width()),
                 Twips::toPixels(twips.height()));
}
} // namespace

MeterWindowState::MeterWindowState(SiteState *site)
    : SiteWindowState(site), m_site(site),
      m_windowFrame(pixelsOf(QRect(0, 0, WindowWidthTwips, WindowHeightTwips)))
{
    setObjectName(QStringLiteral("windowState"));
}

MeterWindowState *MeterWindowState::of(SiteState *site)
{
    return SitePart<MeterWindowState>(site);
}

MeterWindowState *MeterWindowState::of(const SiteState *site)
{
    // A part is made at its first use, also when only read; making it changes nothing the site
    // shows.
    return of(const_cast<SiteState *>(site));
}

void MeterWindowState::ResetLocation()
{
    m_site->Load();
    if (m_site->IsUnloading())
        return;
    Display.gaugeEnabled.fill(false);
    Display.ledCustEnabled.fill(false);
    Display.ledExtEnabled.fill(false);
    Display.relaysEnabled = false;
    Display.alarmStatesEnabled = false;
    Display.logNowEnabled = false;
    Display.resetSinceRender = Display.rendered;
    emit displayReset();
}

void MeterWindowState::NotifyRendered()
{
    Display.rendered = true;
    Display.resetSinceRender = false;
    emit rendered();
}

void MeterWindowState::setWindowVisible(bool visible)
{
    if (visible == m_windowVisible)
        return;
    m_windowVisible = visible;
    emit windowVisibleChanged(visible);
    emit SiteEvents::instance()->windowVisibleChanged(m_site, visible);
}

void MeterWindowState::setWindowFrame(const QRect &frame)
{
    m_windowFrame = frame;
    emit windowFrameChanged();
}

QRect MeterWindowState::storedRectTwips() const
{
    const QRect &r = m_windowFrame;
    return QRect(Twips::fromPixels(r.x()), Twips::fromPixels(r.y()), Twips::fromPixels(r.width()),
                 Twips::fromPixels(r.height()));
}

void MeterWindowState::setStoredRectTwips(const QRect &twips)
{
    setWindowFrame(pixelsOf(twips));
}
