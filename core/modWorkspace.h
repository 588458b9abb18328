// The workspace file: the list of sites with their per-site settings, and the e-mail settings.
#pragma once

// Writes WorkspaceFile (leaving out a window marked "REMOVEME", whose timers it stops). The file is
// replaced only once the new contents are completely written. False when it could not be written.
bool ProcessWorkSpaceSave();
// Loads WorkspaceFile: unloads the current windows, rebuilds the site table and the main list from
// the file, connects the sites stored as connected and enables the poll timer. False when the file
// could not be read (the current site list then stays).
bool ProcessWorkSpaceLoad();
