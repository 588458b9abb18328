#include "InstallMonitor.h"

#include "SiteEvents.h"
#include "SiteState.h"
#include "SoftwareLogCycle.h"
#include "modRender.h"

void InstallSiteMonitor()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SiteEvents *events = SiteEvents::instance();
    QObject::connect(events, &SiteEvents::recordChanged, events, &UpdateData);
    QObject::connect(events, &SiteEvents::logTimerTick, events,
                     [](SiteState *site) { SoftwareLogCycle::of(site)->timerTick(); });
    QObject::connect(events, &SiteEvents::logNowRequested, events,
                     [](SiteState *site, int entries) { SoftwareLogCycle::of(site)->logNow(entries); });
}
