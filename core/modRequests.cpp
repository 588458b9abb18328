/*
 * Queues a site's unit requests (log-in, values, labels, settings and alarm pages) on that site's
 * own request queue, keyed by its host/port key. Every request goes through queueOnce, so one that
 * is already waiting is not added again. Each entry point first checks that the site is still in
 * its table; downloadData checks its main-list row instead. A log-in is two requests in order, and
 * its login page is queued only when its GET was newly queued.
 */
#include "modRequests.h"

#include "EventList.h"
#include "INETThread.h"
#include "MainWindowPort.h"
#include "PageParser.h"
#include "SiteState.h"
#include "SiteTable.h"
#include "UnitCommands.h"
#include "modMain.h"

namespace {
constexpr qint32 TimeOut = 5000;

// Queues one request on the site's queue when the same one is not waiting; true when queued.
bool queueOnce(SiteState *meter, const QString &flag, const QString &file, const QString &request,
               const QString &comment)
{
    INETThread *q = meter->QueObj();
    const QString key = meter->HostPortIDx();
    // The match is on flag, key, file and request only, so the same page with another comment
    // still counts as waiting.
    if (q->InQue(flag, key, file, request))
        return false;
    q->AddQue(flag, key, file, request, TimeOut, comment);
    return true;
}

void queuePage(SiteState *site, const QString &page, const QString &comment)
{
    if (SiteInTable(site))
        queueOnce(site, page, page, QString(), comment);
}
} // namespace

void doLogin(SiteState *site)
{
    if (!SiteInTable(site))
        return;
    const QString logIn = QStringLiteral("log in");
    // When the GET is already waiting, the login page is skipped too, so a log-in in progress is
    // not doubled.
    if (queueOnce(site, QStringLiteral("GET"), QStringLiteral("get.spi"), LoginQuery(), logIn))
        queueOnce(site, PageParser::LoginPage, PageParser::LoginPage, QString(), logIn);
}

void downloadData(SiteState *site)
{
    const SiteLine *row = LineOfSite(site);
    // A site with no row, or an unchecked one, gets no values request.
    if (!row || !LineChecked(row))
        return;
    queueOnce(site, PageParser::ValuesPage, PageParser::ValuesPage, QString(), QString());
}

void downloadLabels(SiteState *site)
{
    queuePage(site, PageParser::LabelsPage, QStringLiteral("download labels"));
}

void downloadSettings(SiteState *site)
{
    queuePage(site, PageParser::SettingsPage, QStringLiteral("download settings"));
}

void downloadAlarmData(SiteState *site)
{
    if (!SiteInTable(site))
        return;
    if (site->accLevel() < 1) {
        PrintMsg(site->HostPortIDx(), QStringLiteral("Not Logged in.  Data unavailable."), false);
        // The settings window shows an hourglass on the main window while its downloads are pending.
        RestoreNormalPointer();
        return;
    }
    queueOnce(site, PageParser::AlarmsPage, PageParser::AlarmsPage, QString(),
              QStringLiteral("download alarms information"));
}
