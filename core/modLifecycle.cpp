/*
 * Sites are keyed by "host:port", where the port is the rounded leading number of the port text.
 * CreateLocation and UpdateLocation refuse a key another site holds and then go through
 * ConnectLocation, which clears the queue and resets the access level so the next poll logs in;
 * DisconnectLocation reverses this. Callers hold a QPointer across calls that may remove the site
 * and check SiteInTable before using it again. LifecycleFollowUps is the single object that the
 * queues created by InstallSiteLifecycle call back into.
 */
#include "modLifecycle.h"

#include "EventList.h"
#include "INETThread.h"
#include "LogFormats.h"
#include "ProgramOptions.h"
#include "SiteEvents.h"
#include "SiteParts.h"
#include "SystemServices.h"
#include "WinTimer.h"
#include "WorkspaceSession.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modPoll.h"
#include "modRequests.h"
#include "modSites.h"
#include "modWait.h"

namespace {
QString portText(const QString &port)
{
    // A port of "8080.5" gives 8080, while text that is not a number or lies outside 32 bits gives
    // 0; the line text keeps the port as typed.
    return QString::number(ToWhole<qint32>(ReadNumber(port)).value_or(0));
}

void enablePollTimer(bool enabled)
{
    PollTimer()->setEnabled(enabled);
}

QString &mainCaption()
{
    static QString caption;
    return caption;
}
} // namespace

QString DuplicateHostMessage(const QString &host)
{
    return host + QStringLiteral(" already exists in the list.  Host not added.");
}

SiteState *CreateLocation(const QString &host, const QString &port, const QString &pw)
{
    SiteTable &table = ProgramSiteTable();
    const QString key = host + QLatin1Char(':') + portText(port);
    // A null second argument excludes no site, so every existing key counts.
    if (table.keyTakenByOther(key, nullptr)) {
        MsgBox::show(MsgBox::Information, QStringLiteral("Notification"), DuplicateHostMessage(host));
        return nullptr;
    }
    // When the table cannot add a site, nothing else is set up and the result is null.
    SiteState *meter = table.addSite();
    if (!meter)
        return nullptr;
    LocationRecord *rec = meter->Record();
    meter->setHostPortIDx(key);
    meter->setAccPW(pw);
    meter->setAccLevel(0);
    meter->setTimeoutCnt(0);
    // A counter of 30 makes the first poll after log-in fetch labels, settings and alarms.
    meter->setLblUpdateCounter(30);

    SiteLine *row = AddSiteLine(meter, host + QLatin1Char(':') + port);
    SetLineStatus(row, QString());

    // A new site starts with these logging defaults and a log file named after its key.
    LogSettings &log = rec->Logging;
    log.LogFile = DefaultLogFileName(key);
    log.LogInt = 180;
    log.LogDelInt = 0;
    log.LogSizeLimit = 10240;
    log.LogAutoPrint = 0;
    log.LogAutoPrintDetails = {0, 0};
    log.LogEmailAddr.clear();
    log.LogEmailSubj = QStringLiteral("Software Log delivery for ") + host;
    log.LogAutoEmail = 0;
    log.LogAutoEmailDetails = {0, 0};
    log.LogAlarmSym = {QStringLiteral("*"), QStringLiteral("#")};
    log.LogAppendMarkers = false;
    SetDefaultLogFormat(meter, 2);

    // The returned pointer becomes null if the site is destroyed during connecting.
    const QPointer<SiteState> created(meter);
    ConnectLocation(row);
    SetWorkspaceModified(true);
    UpdateMainCaption();
    enablePollTimer(true);
    return created;
}

void UpdateLocation(SiteState *site, const QString &host, const QString &port, const QString &pw)
{
    if (!SiteInTable(site))
        return;
    const QPointer<SiteState> meter(site);
    const QString newKey = host + QLatin1Char(':') + portText(port);
    // The site itself is excluded, so saving it again under its own key is accepted.
    if (site->Table()->keyTakenByOther(newKey, site)) {
        MsgBox::show(MsgBox::Information, QStringLiteral("Notification"), DuplicateHostMessage(host));
        return;
    }
    SiteLine *row = LineOfSite(meter);
    meter->setHostPortIDx(newKey);
    meter->setAccPW(pw);
    meter->setAccLevel(0);
    meter->setTimeoutCnt(0);
    SetLineStatus(row, QString());
    SetLineText(row, host + QLatin1Char(':') + port);
    // A connected line is disconnected first, so that connecting starts from cleared windows,
    // queue and logging.
    if (row && LineChecked(row))
        DisconnectLocation(row);
    ConnectLocation(row);
    // This is checked through the QPointer, which is null once the site has been destroyed.
    if (SiteInTable(meter))
        meter->setLblUpdateCounter(30);
    SetWorkspaceModified(true);
    UpdateMainCaption();
}

void ConnectLocation(SiteLine *row)
{
    SiteState *meter = SiteOfLine(row);
    // A missing line or site is reported in the event list, and nothing is connected.
    if (!row || !meter) {
        PrintMsg(QStringLiteral("ERROR"), QStringLiteral("Site not found in the list."), false);
        return;
    }
    // The queue is cleared and the access level set to 0 so the next tick of the poll timer logs
    // in again.
    meter->QueObj()->ClearQue();
    meter->setAccLevel(0);
    meter->TextCutsTold = 0;
    // The unit's states count again from its first values page after the connection.
    if (SiteWindowState *window = ExistingSitePart<SiteWindowState>(meter))
        window->Display.valuesShownSinceConnect = false;
    if (SiteNotification *notification = ExistingSitePart<SiteNotification>(meter))
        notification->setNotificationTimerEnabled(true);
    meter->setLblUpdateCounter(30);
    enablePollTimer(true);
    SetLineIcon(row, QStringLiteral("red"));
    meter->setConnected(true);
    if (SiteLogSchedule *log = SitePartOf<SiteLogSchedule>(meter))
        log->SetLoggingParams(true, meter->Record()->Logging.LogInt);
    SetLineChecked(row, true);
}

void BringHeldSiteOnline(SiteState *site)
{
    INETThread *q = site ? site->QueObj() : nullptr;
    if (!q)
        return;
    // The waiting commands are copied before ConnectLocation clears the queue, then put back on
    // whichever queue the site has afterwards.
    site->ConnectedBeforeHold.reset();
    const QList<INETThread::WaitingCommand> kept = q->WaitingCommands();
    // Without a line, null is passed, and ConnectLocation reports the error.
    ConnectLocation(site->Line.present ? &site->Line : nullptr);
    if (INETThread *now = site->QueObj())
        now->Requeue(kept);
}

void DisconnectLocation(SiteLine *row)
{
    SiteState *meter = SiteOfLine(row);
    if (!row || !meter)
        return;
    // The line is shown as off before the site's parts are reset, the queue is cleared and logging
    // stops.
    SetLineChecked(row, false);
    SetLineIcon(row, QStringLiteral("black"));
    if (SiteWindowState *window = ExistingSitePart<SiteWindowState>(meter))
        window->ResetLocation();
    meter->Load();
    if (SiteNotification *notification = ExistingSitePart<SiteNotification>(meter))
        notification->setNotificationTimerEnabled(false);
    meter->QueObj()->ClearQue();
    meter->setConnected(false);
    if (SiteLogSchedule *log = ExistingSitePart<SiteLogSchedule>(meter))
        log->SetLoggingParams(false, 0);
}

void NotifyLocationDisconnect(SiteState *site)
{
    if (!SiteInTable(site))
        return;
    if (SiteNotification *notification = SitePartOf<SiteNotification>(site))
        notification->notifyDisconnect();
}

void MoveLocation(SiteState *site, const QString &oldKey, const QString &newHost, qint32 port)
{
    SiteLine *row = LineOfSite(site);
    if (!row)
        return;
    QString host = newHost;
    if (host.isEmpty()) {
        const auto &ip = site->Record()->StaticIP;
        host = QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
    }
    const QString newKey = host + QLatin1Char(':') + QString::number(port);
    const QPointer<SiteState> moving(site);
    // The site is disconnected before the key check, so a refused move reconnects it under its old
    // key.
    DisconnectLocation(row);
    if (!SiteInTable(moving))
        return;
    if (moving->Table()->keyTakenByOther(newKey, moving)) {
        // Another site has that key already: two sites with one key would have one record receive
        // both units' answers. The site keeps its key, as a duplicate is refused when a site is
        // created or updated.
        PrintMsg(oldKey, DuplicateHostMessage(host), false);
        if (SiteLine *same = LineOfSite(moving))
            ConnectLocation(same);
        return;
    }
    moving->setHostPortIDx(newKey);
    SetLineText(row, newKey);
    // After the wait the site is checked again, and the move is announced only once it has been
    // reconnected.
    Wait(1000);
    // The site is followed whatever happened meanwhile; one that left the table is gone.
    if (!SiteInTable(moving))
        return;
    if (SiteLine *moved = LineOfSite(moving))
        ConnectLocation(moved);
    emit SiteEvents::instance()->siteAddressMoved(oldKey, newKey);
}

namespace {
// What the queues' answers ask of their sites: one object serves every queue.
class LifecycleFollowUps : public QueueFollowUps
{
public:
    void loginDue(SiteState *site) override { doLogin(site); }
    void valuesDue(SiteState *site) override { downloadData(site); }
    void disconnectDue(SiteLine *line, SiteState *site) override
    {
        // The QPointer lets the notification be skipped when disconnecting has destroyed the site.
        const QPointer<SiteState> stillThere = site;
        DisconnectLocation(line);
        NotifyLocationDisconnect(stillThere);
    }
    void addressChangeDue(SiteState *site, const QString &oldKey, const QString &newHost, qint32 port) override
    {
        MoveLocation(site, oldKey, newHost, port);
    }
};
} // namespace

void InstallSiteLifecycle()
{
    // The static object lives for the whole program, and every queue the maker creates shares it.
    static LifecycleFollowUps followUps;
    ProgramSiteTable().setQueueMaker([](SiteState *site) { return new INETThread(site, &followUps); });
}

void UpdateMainCaption()
{
    // For the title "App" with the unsaved workspace "C:\w\Plant.wsp", the caption is "App
    // [Plant.wsp*]".
    mainCaption() = Options().AppTitle() + QStringLiteral(" [") + GetFileNamePart(WorkspaceFile(), 0) +
                    (WorkspaceModified() ? QStringLiteral("*]") : QStringLiteral("]"));
    emit SiteEvents::instance()->mainCaptionChanged(mainCaption());
}

QString MainCaption()
{
    return mainCaption();
}
