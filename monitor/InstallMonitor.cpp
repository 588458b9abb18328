/*
 * Gives the site core the monitor's window-state and log-cycle parts, and ties the site-event
 * signals to UpdateData and the log cycle, once per process.
 */
#include "InstallMonitor.h"

#include "MeterWindowState.h"
#include "SiteEvents.h"
#include "SiteParts.h"
#include "SiteState.h"
#include "SoftwareLogCycle.h"
#include "modRender.h"

void ProvideMonitorSiteParts()
{
    ProvideSitePart<SiteWindowState>(
        [](SiteState *site) -> SiteWindowState * { return MeterWindowState::of(site); });
    ProvideSitePart<SiteLogSchedule>(
        [](SiteState *site) -> SiteLogSchedule * { return SoftwareLogCycle::of(site); });
}

void InstallSiteMonitor()
{
    // Without this flag a second call would connect each signal again, and every record change
    // would reach UpdateData twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ProvideMonitorSiteParts();
    SiteEvents *events = SiteEvents::instance();
    QObject::connect(events, &SiteEvents::recordChanged, events, &UpdateData);
    QObject::connect(events, &SiteEvents::logNowRequested, events,
                     [](SiteState *site, int entries) { SoftwareLogCycle::of(site)->logNow(entries); });
}
