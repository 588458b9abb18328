/*
 * Makes the program-wide signal object on the first call and returns that same object afterwards.
 */
#include "SiteEvents.h"

SiteEvents *SiteEvents::instance()
{
    static SiteEvents *events = new SiteEvents();
    return events;
}
