// The dynamic template variables of log formats and e-mail texts, expanded for one site.
#pragma once
#include <QString>

// Replaces every dynamic variable of the template with the site's current data: "%sitename" (the
// site key), "%timestamp" ("MM/DD/YY HH:NN:SS"), "%mtrname1"-"%mtrname4", "%mtrval1"-"%mtrval4",
// "%extname1"/"2", "%extval1"/"2", "%custname1"/"2", "%custval1"/"2" and "%relaystates". When the
// site's header template is HTML the values take their HTML forms (coloured dots, the alarm
// background), and texts that come from the unit (names, units) and the site key are escaped for
// HTML; the plain forms keep them as they are. "%alarmname" and any unknown text stay unchanged.
// An invalid index gives the empty text.
QString ProcDynDataReplacements(qint16 idx, const QString &templateText);
