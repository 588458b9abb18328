#include "SiteParts.h"

const SiteDisplay &SiteDisplayOf(const SiteState *site)
{
    static const SiteDisplay none;
    const SiteWindowState *state = ExistingSitePart<SiteWindowState>(site);
    return state ? state->display() : none;
}
