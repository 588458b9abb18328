/*
 * Registers a factory that gives each site its NotificationPass as the site's notification part.
 */
#include "InstallNotifications.h"

#include "NotificationPass.h"
#include "SiteParts.h"
#include "SiteState.h"

void InstallNotifications()
{
    ProvideSitePart<SiteNotification>(
        [](SiteState *site) -> SiteNotification * { return NotificationPass::of(site); });
}
