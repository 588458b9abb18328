// The workspace saves the windows start (File > Save and Save As, the settings window as it closes,
// Remove Location, the save at exit) with what they ask and tell the operator: another program
// changed the file since this program loaded or last saved it, or the save failed. The save itself
// is the caller's (ProcessWorkSpaceSave, or a test's); what it came to is read from the core
// (LastWorkspaceSave).
#pragma once
#include <QStringList>

#include <functional>

class QWidget;

namespace WorkspaceSaving {

// The filter of the workspace file dialogs.
extern const QString FileFilter;

using Save = std::function<bool()>;

// Saves through `save`. When another program changed the file, asks whether to overwrite it, to
// save the workspace to another file (the Save As dialog) or to cancel. A save that fails is told in
// a box that names the file and the reason, unless the caller says it itself (tellFailure false).
// True when the workspace was saved.
bool saveAsking(const Save &save, QWidget *owner, bool tellFailure = true);

// Save As: the save dialog (which asks before an existing file is replaced), then the save into the
// chosen file. A save that fails leaves the workspace its file, its caption and its next save, and
// a box says why. True when the workspace was saved.
bool saveAs(const Save &save, QWidget *owner);

// The save at exit. When another program changed the file: overwrite it, save to another file,
// leave it as it is (the program closes without saving), or do not close. When the save failed:
// choose another file, close without saving (the old file stays as it was), or do not close. Not
// closing is what Escape, Enter and closing the box choose: no answer drops this run's edits.
enum class ExitSave { Saved, NotSaved, StayOpen };
struct ExitResult
{
    ExitSave outcome = ExitSave::Saved;
    // The errors the save that went through told (a password it could not protect, say): the event
    // list goes with the main window, so they are shown in a box.
    QStringList told;
};
ExitResult saveAtExit(const Save &save, QWidget *owner);

} // namespace WorkspaceSaving
