// Start-up of the program: title and paths, the uninstall start, a second instance, the site
// table, the two options needed before any window (read by the rules of modOptions), the workspace
// named on the command line, the main window and the poll timer.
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
// notifications, the monitor windows and the program's own windows for the starts above (the
// uninstall window frmUninstallOpt).
void InstallProgramWindows();

// Runs the start-up. True when the program goes on (the main window, or the uninstall window, is
// open); false when it is to end at once.
bool Main(const QString &commandLine);
