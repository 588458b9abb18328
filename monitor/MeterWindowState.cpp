#include "MeterWindowState.h"

#include "Twips.h"

namespace {
QRect pixelsOf(const QRect &twips)
{
    return QRect(Twips::toPixels(twips.x()), Twips::toPixels(twips.y()), Twips::toPixels(twips.width()),
                 Twips::toPixels(twips.height()));
}
} // namespace

MeterWindowState::MeterWindowState(SiteState *site) : SiteWindowState(site), m_site(site)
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
    SiteWindowState::ResetLocation();
}

void MeterWindowState::NotifyRendered()
{
    Display.rendered = true;
    Display.resetSinceRender = false;
    emit rendered();
}

QRect MeterWindowState::storedRectTwips() const
{
    const QRect r = WindowFrame();
    return QRect(Twips::fromPixels(r.x()), Twips::fromPixels(r.y()), Twips::fromPixels(r.width()),
                 Twips::fromPixels(r.height()));
}

void MeterWindowState::setStoredRectTwips(const QRect &twips)
{
    setWindowFrame(pixelsOf(twips));
}
