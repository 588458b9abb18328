/*
 * Keeps at most one frmMeter per site, held in the site's MeterWindowState::Window. A site's
 * visibility signal runs follow, which makes and shows the window or hides it and schedules its
 * deletion. makeWindow reuses a window that already exists and makes none for a site that is
 * unloading.
 */
#include "MeterWindows.h"

#include "MeterWindowState.h"
#include "SiteEvents.h"
#include "frmMeter.h"
#include "modSites.h"

namespace {
frmMeter *makeWindow(SiteState *site)
{
    if (frmMeter *w = MeterWindow(site))
        return w;
    // An unloading site gets no new window, and callers then receive null.
    if (site->IsUnloading())
        return nullptr;
    auto *w = new frmMeter(site);
    MeterWindowState::of(site)->Window = w;
    return w;
}

void follow(SiteState *site, bool visible)
{
    if (visible) {
        if (frmMeter *w = makeWindow(site))
            w->show();
        return;
    }
    // A hidden window is let go: its site keeps everything it showed, and where it stood.
    if (frmMeter *w = MeterWindow(site)) {
        // Cleared before the deferred delete, so MeterWindow returns null at once and a later show
        // makes a fresh window.
        MeterWindowState::of(site)->Window = nullptr;
        w->hide();
        w->deleteLater();
    }
}

} // namespace

void InstallMeterWindows()
{
    // Only the first call connects the signal, so follow runs once per change.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(SiteEvents::instance(), &SiteEvents::windowVisibleChanged, SiteEvents::instance(), &follow);
    // The sites of the program's table whose windows are to be shown already.
    const QList<QPointer<SiteState>> sites = ProgramSiteTable().sites();
    for (const QPointer<SiteState> &site : sites)
        if (site && MeterWindowState::of(site)->WindowVisible())
            follow(site, true);
}

frmMeter *MeterWindow(const SiteState *site)
{
    return site ? qobject_cast<frmMeter *>(MeterWindowState::of(site)->Window.data()) : nullptr;
}

frmMeter *ShowMeterWindow(SiteState *site)
{
    if (!site)
        return nullptr;
    InstallMeterWindows();
    MeterWindowState::of(site)->setWindowVisible(true);
    frmMeter *w = makeWindow(site);
    if (!w)
        return nullptr;
    w->show();
    // Raise and activate only once the show has taken effect.
    if (w->isVisible()) {
        w->raise();
        w->activateWindow();
    }
    return w;
}
