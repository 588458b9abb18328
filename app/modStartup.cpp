/*
 * Runs the program's start-up: it reads the command line, sets up the data folder, title and
 * options, and registers the factories other subsystems use to open windows. InstallProgramWindows
 * must run before RunStartup meets "-uninstall"; otherwise the uninstall factory is still empty
 * and start-up simply ends. RunStartup handles the uninstall start before the single-instance
 * check, so uninstalling still works while another copy of the program is running.
 */
#include "modStartup.h"

#include "GuiServices.h"
#include "InstallMonitor.h"
#include "InstallNotifications.h"
#include "MeterWindows.h"
#include "ProgramOptions.h"
#include "SingleInstance.h"
#include "SystemServices.h"
#include "WorkspaceSession.h"
#include "frmEmailList.h"
#include "frmMain.h"
#include "frmSettings.h"
#include "frmUninstall.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modOptions.h"
#include "modSites.h"

#include <QDir>
#include <QWidget>

namespace {
const TrapSite MainSite{QStringLiteral("Main"), QStringLiteral("Module"), QStringLiteral("modMain")};

// A function-local static, empty until SetUninstallWindowFactory fills it, so it is never read
// before it has been constructed.
std::function<QWidget *()> &uninstallFactory()
{
    static std::function<QWidget *()> f;
    return f;
}
} // namespace

bool IsUninstallStart(const QString &commandLine)
{
    // Only an exact match counts: " -uninstall " qualifies, "-Uninstall" and "-uninstall x" do
    // not.
    return commandLine.trimmed() == QLatin1String("-uninstall");
}

QString CommandLineWorkspace(const QString &commandLine)
{
    if (commandLine.isEmpty())
        return {};
    QString path = commandLine;
    // The quotes are stripped so that "\"/home/a b.qvw\"" is tried as /home/a b.qvw.
    path.remove(QLatin1Char('"'));
    return FileExists(path) ? path : QString();
}

void SetUninstallWindowFactory(std::function<QWidget *()> factory)
{
    uninstallFactory() = std::move(factory);
}

void InstallProgramWindows()
{
    InstallGuiServices();
    InstallSiteMonitor();
    InstallNotifications();
    InstallMeterWindows();
    SetSettingsWindowFactory([]() -> QWidget * {
        const frmMain *main = MainForm();
        const SiteLine *row = main ? main->SelItem() : nullptr;
        // No window is opened unless a site row is selected in the main window.
        return row ? frmSettings::Open(LineText(row)) : nullptr;
    });
    SetSettingsWindowSiteQuery([]() -> const SiteState * {
        frmSettings *w = frmSettings::Current();
        return w ? w->Site().state() : nullptr;
    });
    SetEmailListWindowFactory([]() -> QWidget * { return frmEmailList::Open(); });
    SetUninstallWindowFactory([] {
        auto *w = new frmUninstallOpt();
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
}

StartupOutcome RunStartup(const QString &commandLine)
{
    // The title and program folder are set before the data folder is checked, which follows that
    // order. QDir().mkdir makes only the last level, so a missing parent ends in error 75.
    Options().setAppTitle(MakeAppTitle());
    Options().setProgramFolder(ProgramFolder());
    if (!FolderExists(Options().DataFolder()) && !QDir().mkdir(Options().DataFolder()))
        TrapError(75, QStringLiteral("Path/File access error"), MainSite.procedure, MainSite.kind,
                  MainSite.object, __LINE__);

    if (IsUninstallStart(commandLine)) {
        if (!uninstallFactory())
            return StartupOutcome::End;
        QWidget *w = uninstallFactory()();
        if (!w)
            return StartupOutcome::End;
        w->show();
        return StartupOutcome::Uninstall;
    }

    if (!SingleInstance::acquire(ProgramTitle())) {
        MsgBox::show(MsgBox::Information, ProgramTitle(),
                     QStringLiteral("Another instance of ") + ProgramTitle() +
                         QStringLiteral(" is already running."));
        return StartupOutcome::End;
    }

    // The site table is reset and the connection options are read before the workspace file is
    // named, so the workspace is loaded into a table that starts out empty.
    ProgramSiteTable().resetSites();
    Options().readConnectionOptions();

    const QString workspace = CommandLineWorkspace(commandLine);
    if (!workspace.isEmpty())
        SetWorkspaceFile(workspace);
    return StartupOutcome::MainWindow;
}
