#include "InstallMonitor.h"

#include "SiteEvents.h"
#include "SoftwareLogCycle.h"
#include "modRender.h"
#include "modSites.h"

namespace {
void attach(SiteState *site)
{
    QObject::connect(site, &SiteState::logTimerTick, site, [site] { SoftwareLogCycle::of(site)->timerTick(); });
    QObject::connect(site, &SiteState::logNowRequested, site, [site] { SoftwareLogCycle::of(site)->logNow(); });
}
} // namespace

void InstallSiteMonitor()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SiteEvents *events = SiteEvents::instance();
    QObject::connect(events, &SiteEvents::recordChanged, events, &UpdateData);
    QObject::connect(events, &SiteEvents::siteAdded, events, &attach);
    for (const QPointer<SiteState> &site : std::as_const(Meters))
        if (site)
            attach(site);
}
