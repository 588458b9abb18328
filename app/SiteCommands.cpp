#include "SiteCommands.h"

#include "DesktopFile.h"
#include "EventList.h"
#include "LogFileRequests.h"
#include "LogFormats.h"
#include "LoggingSettings.h"
#include "MeterWindows.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "SiteTable.h"
#include "SoftwareLogCycle.h"
#include "WindowFactories.h"
#include "WorkspaceSaving.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modSites.h"
#include "modWorkspace.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {
QWidget *findWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}
} // namespace

SiteCommands::SiteCommands(QWidget *siteList, std::function<SiteLine *()> currentRow, QObject *parent)
    : QObject(parent), m_siteList(siteList), m_currentRow(std::move(currentRow))
{}

void SiteCommands::lstDisplay_ItemCheck(SiteState *site, bool checked)
{
    SiteLine *line = site && site->Line.present ? &site->Line : nullptr;
    if (!line)
        return;
    const QString key = LineText(line);
    const QPointer<SiteState> held = SiteOfLine(line);
    if (checked)
        ConnectLocation(line);
    else
        DisconnectLocation(line);
    if (SiteLine *now = FindSiteLine(key)) {
        if (LineStatus(now).contains(QLatin1String("Timed Out")))
            SetLineStatus(now, QString());
    }
    if (SiteInTable(held))
        held->setAccLevel(0);
}

void SiteCommands::mnuDetails_Click()
{
    if (SiteLine *row = m_currentRow())
        ShowMeterWindow(SiteOfLine(row));
}

void SiteCommands::mnuRemove_Click()
{
    // The save asks before it writes over a file another program changed; a failure is told by the
    // removal, which then keeps the site.
    QWidget *owner = m_siteList->window();
    if (SiteLine *row = m_currentRow())
        DeleteLocation(SiteOfLine(row),
                       [owner] { return WorkspaceSaving::saveAsking(&ProcessWorkSpaceSave, owner, false); });
}

void SiteCommands::mnuSettings_Click()
{
    if (!m_currentRow() || !SettingsWindowFactory())
        return;
    // The factory hands back the settings window that is open (only brought forward) or a new one
    // for the current row's site.
    m_siteList->setEnabled(false);
    QWidget *w = SettingsWindowFactory()();
    if (!w) {
        m_siteList->setEnabled(true);
        return;
    }
    w->show();
    w->raise();
}

void SiteCommands::mnuEmails_Click()
{
    if (!EmailListWindowFactory())
        return;
    QWidget *w = findWindow(QStringLiteral("frmEmailList"));
    if (!w)
        w = EmailListWindowFactory()();
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

void SiteCommands::mnuLogNow_Click()
{
    if (SiteLine *row = m_currentRow())
        if (SiteState *meter = SiteOfLine(row))
            SoftwareLogCycle::of(meter)->cmdLogNow_Click();
}

void SiteCommands::mnuOpenLog_Click()
{
    SiteLine *row = m_currentRow();
    if (!row)
        return;
    const SiteState *site = SiteOfLine(row);
    if (!site)
        return;
    // The path comes from the workspace file, so it goes to the desktop only as DesktopFile
    // allows; a refusal, or a log not written yet, is told in the event list under the site. What
    // is there is looked at on the worker of the log's folder, after the log work queued there. A
    // blank path stands for the site's default log.
    const QString siteKey = site->HostPortIDx();
    QString file = site->Record()->Logging.LogFile;
    if (file.isEmpty())
        file = DefaultLogFilePath(siteKey);
    LogFileRequests::look(file, this, [siteKey, file](const DesktopFile::Look &found) {
        const DesktopFile::Opening opening = DesktopFile::open(found);
        if (opening.outcome == DesktopFile::Opening::Refused)
            PrintMsg(siteKey, opening.refusal, false);
        else if (opening.outcome == DesktopFile::Opening::Missing)
            PrintMsg(siteKey, LoggingSettings::MissingLogMessage(file), false);
    });
}
