// The monitor windows of the sites: a site's window is made when the site asks for it to be shown
// (SiteState::setWindowVisible, or ShowMeterWindow) and let go when it is hidden or the site goes.
// A site whose window is hidden holds no widgets.
#pragma once

class SiteState;
class frmMeter;

// Makes the window of every site that asks to be shown, from now on (sites already asking
// included). Called once at start-up; calling it again changes nothing.
void InstallMeterWindows();
// The site's window while it exists, else null.
frmMeter *MeterWindow(const SiteState *site);
// Shows the site's window (made now when it has none) and brings it to the front.
frmMeter *ShowMeterWindow(SiteState *site);
