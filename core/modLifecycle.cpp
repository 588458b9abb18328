#include "modLifecycle.h"

#include "INETThread.h"
#include "LogFormats.h"
#include "SiteEvents.h"
#include "SystemServices.h"
#include "WinTimer.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modPoll.h"
#include "modSites.h"
#include "modWorkspace.h"

namespace {
QString portText(const QString &port)
{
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

void CreateLocation(const QString &host, const QString &port, const QString &pw)
{
    const QString key = host + QLatin1Char(':') + portText(port);
    if (KeyTakenByOther(key, -1)) {
        MsgBox::show(MsgBox::Information, QStringLiteral("Notification"), DuplicateHostMessage(host));
        return;
    }
    const qint16 idx = SiteTableIsPlaceholderOnly() ? 0 : AppendSiteElement();
    SiteState *meter = MeterAt(idx);
    LocationRecord *rec = LocationAt(idx);
    if (!meter || !rec)
        return;
    meter->setHostPortIDx(key);
    meter->setAccPW(pw);
    meter->setAccLevel(0);
    meter->setTimeoutCnt(0);
    meter->setLblUpdateCounter(30);

    SiteRow *row = AddSiteRow(idx, host + QLatin1Char(':') + port);
    SetRowCell(row, QStringLiteral("status"), QString());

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
    SetDefaultLogFormat(idx, 2);

    ConnectLocation(row);
    WorkspaceModified = true;
    UpdateMainCaption();
    enablePollTimer(true);
}

void UpdateLocation(qint16 idx, const QString &host, const QString &port, const QString &pw)
{
    SiteState *meter = MeterAt(idx);
    if (!meter)
        return;
    const QString newKey = host + QLatin1Char(':') + portText(port);
    if (KeyTakenByOther(newKey, idx)) {
        MsgBox::show(MsgBox::Information, QStringLiteral("Notification"), DuplicateHostMessage(host));
        return;
    }
    SiteRow *row = FindSiteRow(meter->HostPortIDx());
    meter->setHostPortIDx(newKey);
    meter->setAccPW(pw);
    meter->setAccLevel(0);
    meter->setTimeoutCnt(0);
    SetRowCell(row, QStringLiteral("status"), QString());
    SetRowText(row, host + QLatin1Char(':') + port);
    if (row && RowChecked(row))
        DisconnectLocation(row);
    ConnectLocation(row);
    if (SiteState *m = MeterAt(Host2Index(newKey)))
        m->setLblUpdateCounter(30);
    WorkspaceModified = true;
    UpdateMainCaption();
}

bool DeleteLocation(qint16 idx)
{
    if (idx < 0 || idx >= Meters.size() || !Meters[idx])
        return false;
    enablePollTimer(false);
    const QPointer<SiteState> meter = Meters[idx];
    const QString key = meter->HostPortIDx();
    meter->setHostPortIDx(QStringLiteral("REMOVEME"));
    // The site is gone only once the workspace without it has been written; otherwise the old
    // file and the current site list stay as they are.
    if (!ProcessWorkSpaceSave()) {
        if (meter) {
            meter->setHostPortIDx(key);
            // The save may have stopped the window's timers: connect the site again when its row
            // says it is connected.
            SiteRow *row = FindSiteRow(key);
            if (row && RowChecked(row))
                ConnectLocation(row);
        }
        enablePollTimer(true);
        MsgBox::show(MsgBox::Critical, AppTitle,
                     QStringLiteral("The workspace could not be saved, so ") + key +
                         QStringLiteral(" was not removed."));
        return false;
    }
    if (!ProcessWorkSpaceLoad()) {
        // The file just written could not be read back: the site is already out of the file and
        // its window stopped, so its row goes as well and the other sites carry on.
        RemoveSiteRow(FindSiteRow(key));
        enablePollTimer(true);
    }
    return true;
}

void ConnectLocation(SiteRow *row)
{
    const QString key = RowText(row);
    const qint16 idx = Host2Index(key);
    SiteState *meter = MeterAt(idx);
    if (!row || !meter) {
        PrintMsg(QStringLiteral("ERROR"), QStringLiteral("Site not found in the list."), false);
        return;
    }
    meter->QueObj()->ClearQue();
    meter->setAccLevel(0);
    meter->tmrProcessEmails()->setEnabled(true);
    meter->setLblUpdateCounter(30);
    enablePollTimer(true);
    SetRowIcon(row, QStringLiteral("red"));
    meter->setConnected(true);
    const LocationRecord *rec = LocationAt(idx);
    meter->SetLoggingParams(true, rec ? rec->Logging.LogInt : 0);
    SetRowChecked(row, true);
}

void DisconnectLocation(SiteRow *row)
{
    const qint16 idx = Host2Index(RowText(row));
    SiteState *meter = MeterAt(idx);
    if (!row || !meter)
        return;
    SetRowChecked(row, false);
    SetRowIcon(row, QStringLiteral("black"));
    meter->ResetLocation();
    meter->tmrProcessEmails()->setEnabled(false);
    meter->QueObj()->ClearQue();
    meter->setConnected(false);
    meter->SetLoggingParams(false, 0);
}

void NotifyLocationDisconnect(qint16 idx)
{
    if (SiteState *meter = MeterAt(idx))
        meter->DisconnectNotify();
}

void UpdateMainCaption()
{
    mainCaption() = AppTitle + QStringLiteral(" [") + GetFileNamePart(WorkspaceFile, 0) +
                    (WorkspaceModified ? QStringLiteral("*]") : QStringLiteral("]"));
    emit SiteEvents::instance()->mainCaptionChanged(mainCaption());
}

QString MainCaption()
{
    return mainCaption();
}
