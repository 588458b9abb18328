// The dynamic template variables of log formats and e-mail texts, expanded for one site.
#pragma once
#include <QString>

class SiteState;

// Where an expanded text goes: into the site's software log (an HTML document when the site's log
// format is HTML) or anywhere else (e-mail subjects and bodies, which are plain text).
enum class DynVarTarget { Text, LogDocument };

// Replaces every dynamic variable of the template with the site's current data: "%sitename" (the
// site key), "%timestamp" ("MM/DD/YY HH:NN:SS"), "%mtrname1"-"%mtrname4", "%mtrval1"-"%mtrval4",
// "%extname1"/"2", "%extval1"/"2", "%custname1"/"2", "%custval1"/"2" and "%relaystates". When the
// site's header template is HTML the values take their HTML forms (coloured dots, the alarm
// background). Texts that come from the unit (names, units) and the site key are escaped for HTML
// only when the result goes into an HTML log document; elsewhere they stay as they are.
// "%alarmname" and any unknown text stay unchanged. A site that its table no longer holds (or none)
// gives the empty text.
QString ProcDynDataReplacements(const SiteState *site, const QString &templateText,
                                DynVarTarget target = DynVarTarget::Text);
// The same with the HTML forms (html) or the plain ones whatever the site's header template: the
// texts of a log about to take the HTML templates.
QString ProcDynDataReplacements(const SiteState *site, const QString &templateText, DynVarTarget target,
                                bool html);
