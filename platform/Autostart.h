// Starting the program with the user's session: an XDG autostart entry "<name>.desktop" in the
// user's autostart folder ($XDG_CONFIG_HOME/autostart) whose Exec line starts the program.
#pragma once
#include <QString>

namespace Autostart {
// $XDG_CONFIG_HOME/autostart/<name>.desktop
QString entryPath(const QString &name);
// The program path that the entry of that name starts; empty when there is no entry or it starts
// nothing.
QString queryValue(const QString &name);
// Writes the entry so that the session starts programPath (no arguments); displayName is shown by
// session managers. False when the file could not be written.
bool setValue(const QString &name, const QString &programPath, const QString &displayName);
// Removes the entry; true when there is none afterwards.
bool deleteValue(const QString &name);

// The Exec value for one program path: one argument in double quotes with ", `, $ and \ escaped,
// "%" doubled, then escaped as a desktop-entry string (so a "\" is written as "\\\\").
QString execLine(const QString &programPath);
// The first argument of an Exec value as written in the file (the reverse of execLine).
QString execProgram(const QString &execValue);
} // namespace Autostart
