/*
 * Shows Qt's own file dialog in place of a dialog driven by a NUL-separated filter buffer and
 * by-reference name, title, filter and flag arguments, and hands results back in that form.
 * OpenDialog and SaveDialog turn their booleans into DlgFlags, convert the '|' filter list with
 * ConvertFilterList, and pass a DialogRequest to showDialog. showDialog builds the dialog's name
 * filters from the converted list and reports the chosen files and filter index. A cancel empties
 * the caller's strings and flags; a choice stores the name, title, flags and the chosen filter
 * pair. A runner set by SetFileDialogRunner stands in for exec for every dialog afterwards.
 */
#include "modDLG.h"

#include "modHelpers.h"
#include "modMain.h"

#include <QFileDialog>

namespace {

// One runner for the whole program; an empty one means the dialog really runs.
FileDialogRunner &runner()
{
    static FileDialogRunner r;
    return r;
}

bool runDialog(QFileDialog &dialog, QStringList &files, QString &nameFilter)
{
    // A set runner decides alone: it fills files and nameFilter and its answer is returned
    // unchecked.
    if (runner())
        return runner()(dialog, files, nameFilter);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    files = dialog.selectedFiles();
    nameFilter = dialog.selectedNameFilter();
    return !files.isEmpty();
}

// The pieces of a converted list up to its closing double NUL.
QStringList filterPieces(const QString &list)
{
    // The list ends at its first pair of NULs; a list with none is split whole.
    QString body = list;
    const qsizetype end = body.indexOf(QString(2, QChar(0)));
    if (end >= 0)
        body.truncate(end);
    if (body.isEmpty())
        return {};
    return body.split(QChar(0));
}

// Turns a ';' list into the space-separated patterns QFileDialog wants: "*.qvw; *.*;*.qvw" gives
// "*.qvw *", and a list with no patterns gives "*".
QString dialogPatterns(const QString &pattern)
{
    QStringList out;
    const QStringList parts = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString p : parts) {
        p = p.trimmed();
        if (p == QStringLiteral("*.*"))
            p = QStringLiteral("*");
        if (!p.isEmpty() && !out.contains(p))
            out.append(p);
    }
    return out.isEmpty() ? QStringLiteral("*") : out.join(QLatin1Char(' '));
}

struct DialogRequest
{
    QFileDialog::AcceptMode mode;
    QString fileName;
    QString filter;
    int filterIndex;
    QString initDir;
    QString title;
    QString defExt;
    QWidget *owner;
    int flags;
};

struct DialogAnswer
{
    bool chosen = false;
    QStringList files;
    int filterIndex = 0;
};

// A cancelled dialog leaves the caller's name, title, filter and flags empty.
bool clearCancelled(QString &sFileName, QString &sFileTitle, QString &sFilter, int &lFlags)
{
    sFileName.clear();
    sFileTitle.clear();
    sFilter.clear();
    lFlags = 0;
    return false;
}

// The filter index is 1-based on both sides; one that names no filter selects none and is handed
// back unchanged when the chosen filter matches no entry.
DialogAnswer showDialog(const DialogRequest &r, const QString &converted)
{
    QFileDialog dialog(r.owner, r.title);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(r.mode);
    if (r.mode == QFileDialog::AcceptSave) {
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt asks before replacing unless DontConfirmOverwrite is set, so it is set exactly when
        // OverwritePrompt is missing.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(r.flags & DlgFlags::OverwritePrompt));
    } else if (r.flags & DlgFlags::AllowMultiSelect) {
        dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
        // Without FileMustExist an open dialog accepts a name that does not exist yet.
        dialog.setFileMode((r.flags & DlgFlags::FileMustExist) ? QFileDialog::ExistingFile
                                                               : QFileDialog::AnyFile);
    }
    const QStringList nameFilters = DialogNameFilters(converted);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        if (r.filterIndex >= 1 && r.filterIndex <= nameFilters.size())
            dialog.selectNameFilter(nameFilters.at(r.filterIndex - 1));
    }
    // A name handed back by a multiple choice holds NULs; like a dialog buffer it ends at the first.
    const QString fileName = TrimNull(r.fileName);
    const QString startFolder = DialogStartFolder(fileName, r.initDir);
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    if (!r.defExt.isEmpty())
        dialog.setDefaultSuffix(r.defExt);
    const QString proposed = GetFileNamePart(fileName, 0);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);

    DialogAnswer answer;
    QString chosenFilter;
    answer.chosen = runDialog(dialog, answer.files, chosenFilter) && !answer.files.isEmpty();
    answer.filterIndex = r.filterIndex;
    const QStringList pieces = filterPieces(converted);
    for (qsizetype i = 0; i < nameFilters.size(); ++i) {
        // The dialog names the chosen filter in full, or by its description alone when it hides
        // the patterns.
        if (chosenFilter == nameFilters.at(i) || chosenFilter.trimmed() == pieces.at(i * 2).trimmed()) {
            answer.filterIndex = int(i) + 1;
            break;
        }
    }
    return answer;
}

} // namespace

void SetFileDialogRunner(FileDialogRunner r)
{
    runner() = std::move(r);
}

// Both '|' and ':' separate pieces; "All files (*.*)|*.*" becomes "All files (*.*)", NUL, "*.*",
// NUL, NUL.
QString ConvertFilterList(const QString &sFilter)
{
    QString list = sFilter;
    list.replace(QLatin1Char('|'), QChar(0));
    list.replace(QLatin1Char(':'), QChar(0));
    return list + QChar(0) + QChar(0);
}

QString TrimNull(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// Index 2 of "A|*.a|B|*.b" gives "B", NUL, "*.b"; index 0 or 3 is trapped as error 9 and gives an
// empty string, while an empty list gives one silently.
QString FilterLookup(const QString &list, int index)
{
    const QStringList pieces = filterPieces(list);
    if (pieces.isEmpty())
        return {};
    const qsizetype at = (qsizetype(index) - 1) * 2;
    if (index < 1 || at + 1 >= pieces.size()) {
        TrapError(9, QStringLiteral("Subscript out of range"), QStringLiteral("FilterLookup"),
                  QStringLiteral("Module"), QStringLiteral("modDLG"), __LINE__);
        return {};
    }
    return pieces.at(at) + QChar(0) + pieces.at(at + 1);
}

QStringList DialogNameFilters(const QString &convertedList)
{
    const QStringList pieces = filterPieces(convertedList);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2)
        filters.append(pieces.at(i) + QStringLiteral(" (") + dialogPatterns(pieces.at(i + 1)) +
                       QLatin1Char(')'));
    return filters;
}

// A backslash is looked for first, so a name holding one splits there even when a '/' comes later;
// "/data/ws.qvw" gives "/data/" with its separator kept.
QString DialogStartFolder(const QString &sFileName, const QString &sInitDir)
{
    if (!sInitDir.isEmpty())
        return sInitDir;
    qsizetype sep = sFileName.lastIndexOf(QLatin1Char('\\'));
    if (sep < 0)
        sep = sFileName.lastIndexOf(QLatin1Char('/'));
    return sep < 0 ? QString() : sFileName.left(sep + 1);
}

bool OpenDialog(QString &sFileName, QString &sFileTitle, bool bFileMustExist, bool bMultiSelect,
                bool &bReadOnly, bool bHideReadOnly, QString &sFilter, int &lFilterIndex,
                const QString &sInitDir, const QString &sTitle, const QString &sDefExt, QWidget *owner,
                int &lFlags)
{
    // The hook and template bits are always dropped, whatever the caller passed.
    int flags = lFlags & ~(DlgFlags::EnableHook | DlgFlags::EnableTemplate);
    if (bFileMustExist)
        flags |= DlgFlags::FileMustExist;
    if (bMultiSelect)
        flags |= DlgFlags::AllowMultiSelect;
    if (bReadOnly)
        flags |= DlgFlags::ReadOnly;
    if (bHideReadOnly)
        flags |= DlgFlags::HideReadOnly;
    const QString converted = ConvertFilterList(sFilter);
    const DialogAnswer answer = showDialog(
        {QFileDialog::AcceptOpen, sFileName, sFilter, lFilterIndex, sInitDir, sTitle, sDefExt, owner, flags},
        converted);
    // The index is written back before the cancel check, so a cancelled dialog still reports the
    // filter the dialog ended on.
    lFilterIndex = answer.filterIndex;
    if (!answer.chosen)
        return clearCancelled(sFileName, sFileTitle, sFilter, lFlags);
    if (flags & DlgFlags::AllowMultiSelect) {
        // One file: its full path. Several: the folder and the names, each followed by a NUL.
        if (answer.files.size() == 1) {
            sFileName = answer.files.first();
        } else {
            QString folder = GetFolderPart(answer.files.first());
            // Chopping the trailing separator leaves a root like "/" whole, since only folders
            // longer than one character lose it.
            if (folder.size() > 1)
                folder.chop(1);
            sFileName = folder;
            for (const QString &f : answer.files)
                sFileName += QChar(0) + GetFileNamePart(f, 0);
        }
        sFileTitle.clear();
    } else {
        sFileName = answer.files.first();
        sFileTitle = GetFileNamePart(sFileName, 0);
    }
    lFlags = flags;
    // sFilter comes back as the chosen description and pattern joined by a NUL, not the '|' list
    // the caller passed in.
    sFilter = FilterLookup(converted, lFilterIndex);
    // bReadOnly is only ever set here, never cleared: a caller's true stays true.
    if (flags & DlgFlags::ReadOnly)
        bReadOnly = true;
    return true;
}

bool SaveDialog(QString &sFileName, QString &sFileTitle, bool bOverwritePrompt, QString &sFilter,
                int &lFilterIndex, const QString &sInitDir, const QString &sTitle, const QString &sDefExt,
                QWidget *owner, int &lFlags)
{
    // A save dialog always carries HideReadOnly, whatever lFlags held.
    int flags = (lFlags & ~(DlgFlags::EnableHook | DlgFlags::EnableTemplate)) | DlgFlags::HideReadOnly;
    if (bOverwritePrompt)
        flags |= DlgFlags::OverwritePrompt;
    const QString converted = ConvertFilterList(sFilter);
    const DialogAnswer answer = showDialog(
        {QFileDialog::AcceptSave, sFileName, sFilter, lFilterIndex, sInitDir, sTitle, sDefExt, owner, flags},
        converted);
    lFilterIndex = answer.filterIndex;
    if (!answer.chosen)
        return clearCancelled(sFileName, sFileTitle, sFilter, lFlags);
    sFileName = answer.files.first();
    sFileTitle = GetFileNamePart(sFileName, 0);
    lFlags = flags;
    sFilter = FilterLookup(converted, lFilterIndex);
    return true;
}
