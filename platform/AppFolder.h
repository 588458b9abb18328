// Where the program keeps its files: the per-user program folder stands in for the folder of the
// executable, which is not writable on this system.
#pragma once
#include <QString>

namespace AppFolder {
// $XDG_DATA_HOME/QarnMulti (by default ~/.local/share/QarnMulti), created when missing.
QString programFolder();
// $XDG_CONFIG_HOME/QarnMulti, created with mode 0700 when missing.
QString configFolder();
// Folder and full path of the running executable.
QString executableFolder();
QString executablePath();
// File name of the running executable without folder and extension.
QString executableName();
} // namespace AppFolder
