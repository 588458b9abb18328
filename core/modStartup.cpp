/*
 * Starts the program. It sets the paths under the program folder and makes the data folder. A
 * "-uninstall" start then only shows the window from the factory. Any other start takes the
 * single-instance lock, builds the site table, reads the scan settings from Settings.ini, takes a
 * workspace path from the command line and shows the main window. Main returns false whenever it
 * goes no further.
 */
#include "modStartup.h"

#include "SingleInstance.h"
#include "SystemServices.h"
#include "WinTimer.h"
#include "frmMain.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSites.h"

#include <QDir>
#include <QWidget>

namespace {
const TrapSite MainSite{QStringLiteral("Main"), QStringLiteral("Module"), QStringLiteral("modMain")};

std::function<QWidget *()> &uninstallFactory()
{
    // Empty until SetUninstallWindowFactory is called, and an empty factory makes an uninstall
    // start return false.
    static std::function<QWidget *()> f;
    return f;
}
} // namespace

qint16 ReadScanInterval()
{
    qint16 interval = 0;
    StoreWhole(interval, ReadNumber(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"))),
               MainSite, __LINE__);
    // Anything under 200 becomes 200: 50 gives 200, and 1000 stays 1000.
    return interval < 200 ? qint16(200) : interval;
}

bool ReadForceConnect()
{
    // Only the exact number 1 turns ForceConnect on.
    return ReadNumber(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("ForceConnect"))) == 1;
}

bool IsUninstallStart(const QString &commandLine)
{
    return commandLine.trimmed() == QLatin1String("-uninstall");
}

QString CommandLineWorkspace(const QString &commandLine)
{
    if (commandLine.isEmpty())
        return {};
    QString path = commandLine;
    // All quotes are removed, so a quoted path with spaces still matches a file. A path that does
    // not exist gives an empty string, and WorkspaceFile keeps its value.
    path.remove(QLatin1Char('"'));
    return FileExists(path) ? path : QString();
}

void SetUninstallWindowFactory(std::function<QWidget *()> factory)
{
    uninstallFactory() = std::move(factory);
}

bool Main(const QString &commandLine)
{
    AppTitle = MakeAppTitle();
    SettingsFile = ProgramFolder() + QStringLiteral("/Settings.ini");
    CarrierListFile = ProgramFolder() + QStringLiteral("/CarrierList.txt");
    DataFolder = ProgramFolder() + QStringLiteral("/data");
    // A failed mkdir is reported, but start-up still goes on.
    if (!FolderExists(DataFolder) && !QDir().mkdir(DataFolder))
        TrapError(75, QStringLiteral("Path/File access error"), MainSite.procedure, MainSite.kind,
                  MainSite.object, __LINE__);

    if (IsUninstallStart(commandLine)) {
        if (!uninstallFactory())
            return false;
        QWidget *w = uninstallFactory()();
        if (!w)
            return false;
        w->show();
        return true;
    }

    if (!SingleInstance::acquire(ProgramTitle())) {
        MsgBox::show(QMessageBox::Information, ProgramTitle(),
                     QStringLiteral("Another instance of ") + ProgramTitle() +
                         QStringLiteral(" is already running."));
        return false;
    }

    CreateSiteTable();
    ScanInterval = ReadScanInterval();
    ForceConnect = ReadForceConnect();

    const QString workspace = CommandLineWorkspace(commandLine);
    if (!workspace.isEmpty())
        WorkspaceFile = workspace;

    auto *main = new frmMain();
    // The window deletes itself when it closes.
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->Form_Load();
    main->show();
    // The poll timer gets the scan interval only after Form_Load has run and the window is shown.
    main->tmrDownload->setInterval(ScanInterval);
    return true;
}
