// The unit requests of a site: the log-in and the page downloads, each queued on the site's request
// queue unless the same request is already waiting (time-out 5000 ms).
#pragma once
#include <QString>
#include <QtGlobal>

class SiteState;

// Each request is for a site the table holds; for any other (null, or a site that left its table)
// nothing is queued.

// Log-in: the command "pwstat_sp=p" (the queue puts the password in front), then the login page.
void doLogin(SiteState *site);
// The values page, only for a site whose main-list row exists and is checked.
void downloadData(SiteState *site);
void downloadLabels(SiteState *site);
void downloadSettings(SiteState *site);
// The alarm settings, only while the site is logged in.
void downloadAlarmData(SiteState *site);
