/*
 * Runs the File menu's workspace commands and the start-up load through the reader and writer the
 * window holds. Both are held by reference, so whatever the window holds when a command runs is
 * what gets called. Load asks about unsaved changes first and goes on only once they were saved or
 * dropped. Save falls back to Save As while the workspace file does not exist yet.
 */
#include "WorkspaceCommands.h"

#include "ProgramOptions.h"
#include "SystemServices.h"
#include "WorkspaceSaving.h"
#include "WorkspaceSession.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modMain.h"

#include <QWidget>

WorkspaceCommands::WorkspaceCommands(const std::function<bool()> &load, const std::function<bool()> &save,
                                     QObject *parent)
    : QObject(parent), m_load(load), m_save(save)
{}

bool WorkspaceCommands::loadOrShowName()
{
    // With no reader installed, the load counts as one that went through.
    if (!m_load)
        return true;
    if (m_load())
        return true;
    // Clearing the flag before the caption is redrawn keeps the "*" out of the caption under the
    // name of the file that failed.
    SetWorkspaceModified(false);
    UpdateMainCaption();
    return false;
}

void WorkspaceCommands::loadAtStart()
{
    // A workspace that was refused at start leaves the options file naming the last run's one.
    if (FileExists(WorkspaceFile())) {
        WorkspaceSession::instance().startRefused = !loadOrShowName();
        return;
    }
    // Without a workspace from the command line, the auto-load option picks one: 1 the file named
    // under LoadLASTFILE, 2 the one under LoadCONSTFILE, any other value none.
    Options().readLoadOption();
    if (Options().LoadOPT() == 1)
        SetWorkspaceFile(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE")));
    else if (Options().LoadOPT() == 2)
        SetWorkspaceFile(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadCONSTFILE")));
    // The choice to load is fixed before the fallback name is given, so a list that only gets the
    // Untitled.qvw name starts empty and unmodified rather than being read.
    const bool load = (Options().LoadOPT() == 1 || Options().LoadOPT() == 2) && FileExists(WorkspaceFile());
    if (WorkspaceFile().isEmpty())
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/Untitled.qvw"));
    if (load) {
        WorkspaceSession::instance().startRefused = !loadOrShowName();
    } else {
        SetWorkspaceModified(false);
        UpdateMainCaption();
    }
}

void WorkspaceCommands::mnuLoad_Click()
{
    QString file, title, filter = WorkspaceSaving::FileFilter;
    bool readOnly = false;
    int filterIndex = 1;
    int flags = DlgFlags::Explorer | DlgFlags::HideReadOnly;
    // A false return means the dialog was cancelled: nothing changes.
    if (!OpenDialog(file, title, true, false, readOnly, true, filter, filterIndex, QString(),
                    QStringLiteral("Load Workspace File"), QString(), nullptr, flags))
        return;
    if (file.isEmpty() || !FileExists(file))
        return;
    // Unsaved changes (the "*" in the caption) are not dropped without asking.
    if (WorkspaceModified()) {
        const MsgBox::StandardButton answer = MsgBox::show(
            MsgBox::Question, ProgramTitle(), QStringLiteral("Save changes to the current workspace?"),
            MsgBox::Yes | MsgBox::No | MsgBox::Cancel);
        if (answer == MsgBox::Cancel)
            return;
        if (answer == MsgBox::Yes) {
            mnuSave_Click();
            if (WorkspaceModified())
                return; // not saved (the dialog cancelled or the file not written): nothing is lost
        }
    }
    // Unlike the start-up load, a failed load here leaves the modified flag and the caption to the
    // reader.
    SetWorkspaceFile(file);
    if (m_load)
        m_load();
}

void WorkspaceCommands::mnuSave_Click()
{
    // A workspace never written to disk, such as the Untitled fallback, has no file to save into,
    // so Save asks for a name first.
    if (!FileExists(WorkspaceFile())) {
        mnuSaveAs_Click();
        return;
    }
    // The parent, when it is a widget, owns the boxes and dialogs the save shows.
    WorkspaceSaving::saveAsking(m_save, qobject_cast<QWidget *>(parent()));
}

void WorkspaceCommands::mnuSaveAs_Click()
{
    WorkspaceSaving::saveAs(m_save, qobject_cast<QWidget *>(parent()));
}
