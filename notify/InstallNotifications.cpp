#include "InstallNotifications.h"

#include "NotificationPass.h"
#include "SiteEvents.h"
#include "SiteState.h"

void InstallNotifications()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SiteEvents *events = SiteEvents::instance();
    QObject::connect(events, &SiteEvents::siteLoaded, events,
                     [](SiteState *site) { NotificationPass::of(site)->InitAlarmSentStates(); });
    QObject::connect(events, &SiteEvents::notificationTick, events,
                     [](SiteState *site) { NotificationPass::of(site)->tmrProcessEmails_Timer(); });
    QObject::connect(events, &SiteEvents::disconnectNotifyRequested, events,
                     [](SiteState *site) { NotificationPass::of(site)->DisconnectNotify(); });
}
