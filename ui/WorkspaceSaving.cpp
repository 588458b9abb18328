#include "WorkspaceSaving.h"

#include "EventListErrors.h"
#include "SystemServices.h"
#include "WorkspaceSession.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modWorkspace.h"

#include <QFile>

namespace WorkspaceSaving {
const QString FileFilter = QStringLiteral("Workspace File (*.qvw)|*.qvw|All files (*.*)|*.*");
}

namespace {

// One save through the caller's function, and what it came to. A function that fails without the
// core (a test's) is a failure without a reason.
WorkspaceSaveResult attempt(const WorkspaceSaving::Save &save, QStringList *told = nullptr)
{
    if (!save)
        return {WorkspaceSaveResult::Saved, WorkspaceFile(), QString()};
    WorkspaceSession::instance().lastSave = {WorkspaceSaveResult::Failed, WorkspaceFile(), QString()};
    const EventListErrors errors;
    const bool saved = save();
    if (told)
        *told = errors.messages();
    if (saved)
        return {WorkspaceSaveResult::Saved, WorkspaceFile(), QString()};
    WorkspaceSaveResult result = LastWorkspaceSave();
    if (result.ok())
        result = {WorkspaceSaveResult::Failed, WorkspaceFile(), QString()};
    // A replacement the operator confirmed holds for that one save only.
    ChooseWorkspaceFile(QString());
    return result;
}

// The answers of a question in their order; Last is the last answer, the safest.
enum class Choice { First, Second, Third, Last };

// A question of three or four answers, the last the safest: what any other answer (Escape, Enter,
// a closed box) gives.
Choice ask(MsgBox::Icon icon, const QString &text, const QStringList &answers)
{
    // The buttons that stand for the answers before the last, which Cancel stands for.
    static constexpr MsgBox::StandardButton Buttons[] = {MsgBox::Yes, MsgBox::No, MsgBox::Ok};
    MsgBox::Captions captions;
    for (qsizetype i = 0; i + 1 < answers.size(); ++i)
        captions.append({Buttons[i], answers[i]});
    captions.append({MsgBox::Cancel, answers.last()});
    const MsgBox::StandardButton answer = MsgBox::ask(icon, ProgramTitle(), text, captions);
    for (qsizetype i = 0; i + 1 < captions.size(); ++i)
        if (answer == captions[i].button)
            return Choice(i);
    return Choice::Last;
}

// Saves into a file the operator chose; on failure the workspace keeps its file, and no empty file
// is left where there was none.
bool saveInto(const WorkspaceSaving::Save &save, const QString &file, bool existed, QStringList *told)
{
    const QString before = WorkspaceFile();
    // The operator chose the file: an existing one is replaced only by a save that succeeds.
    ChooseWorkspaceFile(file);
    SetWorkspaceFile(file);
    const WorkspaceSaveResult result = attempt(save, told);
    if (result.ok())
        return true;
    SetWorkspaceFile(before);
    if (!existed)
        QFile::remove(file);
    UpdateMainCaption();
    MsgBox::show(MsgBox::Critical, ProgramTitle(), WorkspaceSaveText(result));
    return false;
}

bool saveAsDialog(const WorkspaceSaving::Save &save, QWidget *owner, QStringList *told)
{
    QString proposed =
        WorkspaceFile().isEmpty() ? ProgramFolder() + QStringLiteral("/Untitled.qvw") : WorkspaceFile();
    for (;;) {
        QString file = proposed, title, filter = WorkspaceSaving::FileFilter;
        int filterIndex = 1;
        int flags = DlgFlags::Explorer | DlgFlags::OverwritePrompt | DlgFlags::HideReadOnly;
        if (!SaveDialog(file, title, true, filter, filterIndex, QString(),
                        QStringLiteral("Save Workspace File"), QStringLiteral("qvw"), owner, flags))
            return false;
        if (file.isEmpty())
            return false;
        // A new file is created empty here; one that cannot be created is told, with the system's
        // reason, and brings the dialog back.
        const bool existed = FileExists(file);
        QString reason;
        if (existed || ClearFile(file, &reason))
            return saveInto(save, file, existed, told);
        TrapError(75, QStringLiteral("Path/File access error"), QStringLiteral("mnuSaveAs_Click"),
                  QStringLiteral("Form"), QStringLiteral("frmMain"), __LINE__);
        MsgBox::show(MsgBox::Critical, ProgramTitle(),
                     QStringLiteral("The workspace could not be saved to \"") + file +
                         QStringLiteral("\" (") + reason + QStringLiteral(")."));
        proposed = file;
    }
}
} // namespace

namespace WorkspaceSaving {

bool saveAsking(const Save &save, QWidget *owner, bool tellFailure)
{
    WorkspaceSaveResult result = attempt(save);
    if (result.outcome == WorkspaceSaveResult::ChangedElsewhere) {
        switch (ask(MsgBox::Warning,
                    WorkspaceSaveText(result) +
                        QStringLiteral("\r\n\r\nOverwrite it with this workspace, save this "
                                       "workspace to another file, or cancel the save?"),
                    {QStringLiteral("Overwrite"), QStringLiteral("Save to another file..."),
                     QStringLiteral("Cancel")})) {
        case Choice::First:
            ChooseWorkspaceFile(result.file);
            result = attempt(save);
            break;
        case Choice::Second:
            return saveAsDialog(save, owner, nullptr);
        case Choice::Third: // not offered
        case Choice::Last:
            return false;
        }
    }
    if (result.ok())
        return true;
    if (tellFailure)
        MsgBox::show(MsgBox::Critical, ProgramTitle(), WorkspaceSaveText(result));
    return false;
}

bool saveAs(const Save &save, QWidget *owner)
{
    return saveAsDialog(save, owner, nullptr);
}

ExitResult saveAtExit(const Save &save, QWidget *owner)
{
    ExitResult exit;
    WorkspaceSaveResult result = attempt(save, &exit.told);
    bool overwriteConfirmed = false;
    while (!result.ok()) {
        if (result.outcome == WorkspaceSaveResult::ChangedElsewhere && !overwriteConfirmed) {
            switch (ask(MsgBox::Warning,
                        WorkspaceSaveText(result) +
                            QStringLiteral("\r\n\r\nOverwrite it with this workspace, save this workspace to "
                                           "another file, leave the file as it is and close without "
                                           "saving, or do not close?"),
                        {QStringLiteral("Overwrite"), QStringLiteral("Save to another file..."),
                         QStringLiteral("Leave it as it is"), QStringLiteral("Don't close")})) {
            case Choice::First:
                overwriteConfirmed = true;
                ChooseWorkspaceFile(result.file);
                result = attempt(save, &exit.told);
                continue;
            case Choice::Second:
                if (saveAsDialog(save, owner, &exit.told))
                    return exit;
                continue; // the question again
            case Choice::Third:
                return {ExitSave::NotSaved, {}};
            case Choice::Last:
                return {ExitSave::StayOpen, {}};
            }
        }
        switch (ask(MsgBox::Critical,
                    WorkspaceSaveText(result) +
                        QStringLiteral("\r\n\r\nChoose another file to save the workspace to, close without "
                                       "saving (the file stays as it was), or do not close?"),
                    {QStringLiteral("Choose another file..."), QStringLiteral("Close without saving"),
                     QStringLiteral("Don't close")})) {
        case Choice::First:
            if (saveAsDialog(save, owner, &exit.told))
                return exit;
            continue; // the question again
        case Choice::Second:
            return {ExitSave::NotSaved, {}};
        case Choice::Third: // not offered
        case Choice::Last:
            return {ExitSave::StayOpen, {}};
        }
    }
    return exit;
}

} // namespace WorkspaceSaving
