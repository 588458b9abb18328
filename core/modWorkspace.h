// The workspace file: the list of sites with their per-site settings, and the e-mail settings.
// The bytes of the file are built and read by WorkspaceFormat; this module takes them from and
// puts them into the site table, the monitor windows, the main list and the main window.
#pragma once
#include "WorkspaceSession.h"

#include <QString>

#include <functional>

class SiteState;

// Writes the workspace (leaving out a window marked "REMOVEME" or without a key, whose timers it
// stops and which it hides) to WorkspaceFile when that file is the workspace in use (loaded or
// saved before) or is empty; otherwise to "Untitled.qvw" of the data folder, or the first of its
// numbered names that is free, is the file the last run saved or holds no site; that file then
// becomes WorkspaceFile. The file is replaced only once the new contents are completely
// written. False when it could not be written: the old file stays, the workspace stays marked
// modified and the failure is reported in the event list and the error log. A password that cannot
// be protected for this user does not stop the save: the file keeps the protected value it held
// for it (or none), the event list and the error log name it, and the workspace stays modified.
// The workspace in use is never written over once another program has changed it (its size or
// bytes differ from what this program last loaded or saved there): the save is refused as for a
// failure, and LastWorkspaceSave says so, until the operator confirms the replacement
// (ChooseWorkspaceFile).
bool ProcessWorkSpaceSave();
// What the last call of ProcessWorkSpaceSave came to.
const WorkspaceSaveResult &LastWorkspaceSave();
// What a save came to, in the words the event list and the boxes use.
QString WorkspaceSaveText(const WorkspaceSaveResult &result);
// The operator chose an existing file to save the workspace into and confirmed its replacement
// (Save As, or Overwrite of a file another program changed): the next save may write over it,
// though it is not the workspace in use or has changed. The file itself is not touched before that
// save, so a save that fails leaves it as it was. An empty path takes the confirmation back.
void ChooseWorkspaceFile(const QString &path);
// Loads WorkspaceFile: unloads the current windows, rebuilds the site table and the main list from
// the file, connects the sites stored as connected and enables the poll timer. False when the file
// cannot be read, is not a workspace or names more sites than the table holds (MaxSites): the
// user is told, the current site list stays, and
// WorkspaceFile goes back to the workspace in use, so that the unread file is never saved over.
bool ProcessWorkSpaceLoad();

// Removes a site by saving the workspace without it (through `save`, ProcessWorkSpaceSave when none
// is given: a window passes the save that asks the operator) and loading it again. When the save
// fails the removal is abandoned with a message and the site stays. True when the site was removed.
bool DeleteLocation(SiteState *site, const std::function<bool()> &save = {});
