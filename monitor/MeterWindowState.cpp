/*
 * Keeps the monitor's per-site window state. It holds a snapshot of the record that stands in for
 * what the window draws while the site is reset. It also converts the window rectangle between the
 * pixels SiteWindowState stores and the twips the workspace file uses. ResetLocation takes the
 * snapshot, NotifyRendered drops it, and shownRecord chooses between the snapshot and the live
 * record.
 */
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

namespace {
// Copies only the fields the window draws, so a kept snapshot does not hold the whole
// LocationRecord.
ShownRecord shownOf(const LocationRecord &rec)
{
    ShownRecord shown;
    shown.Channels = rec.Channels;
    shown.LowerAlarm = rec.LowerAlarm;
    shown.UpperAlarm = rec.UpperAlarm;
    shown.CustomLED = rec.CustomLED;
    shown.ExtInput = rec.ExtInput;
    shown.Relay = rec.Relay;
    shown.AlarmSeq = rec.AlarmSeq;
    shown.AlarmLabel = rec.AlarmLabel;
    shown.AlarmStateBits = rec.AlarmStateBits;
    shown.TempInCelsius = rec.TempInCelsius;
    return shown;
}
} // namespace

void MeterWindowState::ResetLocation()
{
    m_site->Load();
    if (m_site->IsUnloading())
        return;
    // From here until the record is shown again it may change unseen: what was shown is kept.
    if (Display.rendered && !Display.keptRecord && m_site->Record())
        Display.keptRecord = std::make_shared<const ShownRecord>(shownOf(*m_site->Record()));
    // The snapshot is taken before the base reset, so it still holds the values last drawn. Only
    // the first reset after a render takes one; later resets keep it.
    SiteWindowState::ResetLocation();
}

ShownRecord MeterWindowState::shownRecord() const
{
    if (!Display.rendered)
        return ShownRecord();
    if (Display.keptRecord)
        return *Display.keptRecord;
    const LocationRecord *rec = m_site->Record();
    return rec ? shownOf(*rec) : ShownRecord();
}

void MeterWindowState::NotifyRendered()
{
    // Dropping the snapshot first makes shownRecord read the live record from now on.
    Display.keptRecord.reset();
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
