// Start-up steps of the program that Program runs: the uninstall start, the workspace named on the
// command line, the windows of other subsystems, and the paths, instance and options read before
// the main window opens.
#pragma once
#include <QString>

#include <functional>

class QWidget;

// The command line trimmed equals "-uninstall" (case counts).
bool IsUninstallStart(const QString &commandLine);
// The command line with every double quote removed when that names an existing file, else empty.
QString CommandLineWorkspace(const QString &commandLine);
// The uninstall window shown for "-uninstall"; the program ends when it closes.
void SetUninstallWindowFactory(std::function<QWidget *()> factory);
// Installs the desktop services, the site monitor (rendering, software logs), the alarm
// notifications, the monitor windows and the windows the main window opens through factories (the
// settings window, the master e-mail list, the uninstall window frmUninstallOpt).
void InstallProgramWindows();

// What the start-up leads to.
enum class StartupOutcome { End, Uninstall, MainWindow };
// Title and paths, the uninstall start (its window is shown here), a second instance, the site
// table, the scan interval, forced connection and the workspace of the command line. The main
// window is Program's to open.
StartupOutcome RunStartup(const QString &commandLine);
