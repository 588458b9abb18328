#include "WorkspaceCommands.h"

#include "EventListErrors.h"
#include "ProgramOptions.h"
#include "SystemServices.h"
#include "WorkspaceSession.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modWorkspace.h"

#include <QFile>

namespace {
const QString WorkspaceFilter = QStringLiteral("Workspace File (*.qvw)|*.qvw|All files (*.*)|*.*");
} // namespace

WorkspaceCommands::WorkspaceCommands(const std::function<bool()> &load, const std::function<bool()> &save,
                                     QObject *parent)
    : QObject(parent), m_load(load), m_save(save)
{}

bool WorkspaceCommands::loadOrShowName()
{
    if (!m_load)
        return true;
    if (m_load())
        return true;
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
    Options().readLoadOption();
    if (Options().LoadOPT() == 1)
        SetWorkspaceFile(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE")));
    else if (Options().LoadOPT() == 2)
        SetWorkspaceFile(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadCONSTFILE")));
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
    QString file, title, filter = WorkspaceFilter;
    bool readOnly = false;
    int filterIndex = 1;
    int flags = DlgFlags::Explorer | DlgFlags::HideReadOnly;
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
    SetWorkspaceFile(file);
    if (m_load)
        m_load();
}

void WorkspaceCommands::mnuSave_Click()
{
    if (!FileExists(WorkspaceFile())) {
        mnuSaveAs_Click();
        return;
    }
    if (m_save)
        m_save();
}

void WorkspaceCommands::mnuSaveAs_Click()
{
    QString proposed =
        WorkspaceFile().isEmpty() ? ProgramFolder() + QStringLiteral("/Untitled.qvw") : WorkspaceFile();
    for (;;) {
        QString file = proposed, title, filter = WorkspaceFilter;
        int filterIndex = 1;
        int flags = DlgFlags::Explorer | DlgFlags::OverwritePrompt | DlgFlags::HideReadOnly;
        if (!SaveDialog(file, title, true, filter, filterIndex, QString(),
                        QStringLiteral("Save Workspace File"), QStringLiteral("qvw"), nullptr, flags))
            return;
        if (file.isEmpty())
            return;
        // A new file is created empty here; one that cannot be created is told, with the system's
        // reason, and brings the dialog back.
        const bool existed = FileExists(file);
        QString reason;
        if (existed || ClearFile(file, &reason)) {
            saveAs(file, existed);
            return;
        }
        TrapError(75, QStringLiteral("Path/File access error"), QStringLiteral("mnuSaveAs_Click"),
                  QStringLiteral("Form"), QStringLiteral("frmMain"), __LINE__);
        MsgBox::show(MsgBox::Critical, ProgramTitle(),
                     QStringLiteral("The workspace could not be saved to \"") + file +
                         QStringLiteral("\" (") + reason + QStringLiteral(")."));
        proposed = file;
    }
}

void WorkspaceCommands::saveAs(const QString &file, bool existed)
{
    const QString before = WorkspaceFile();
    // An existing file is replaced only by a save that succeeds.
    if (existed)
        ChooseWorkspaceFile(file);
    SetWorkspaceFile(file);
    QStringList told;
    {
        const EventListErrors errors;
        if (m_save && m_save())
            return;
        told = errors.messages();
    }
    // Not saved: the workspace keeps the file it had, and no empty file is left where it was not.
    SetWorkspaceFile(before);
    ChooseWorkspaceFile(QString());
    if (!existed)
        QFile::remove(file);
    UpdateMainCaption();
    MsgBox::show(MsgBox::Critical, ProgramTitle(),
                 told.isEmpty()
                     ? QStringLiteral("The workspace could not be saved to \"") + file + QStringLiteral("\".")
                     : told.join(QStringLiteral("\r\n\r\n")));
}
