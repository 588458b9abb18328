// The program's file dialogs: an open and a save dialog that take the filter list as one text
// with "|" between descriptions and patterns ("Workspace File (*.qvw)|*.qvw|All files (*.*)|*.*")
// and hand back the chosen path.
#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

// Dialog flags as the callers pass and receive them.
namespace DlgFlags {
inline constexpr int ReadOnly = 0x1;
inline constexpr int OverwritePrompt = 0x2;
inline constexpr int HideReadOnly = 0x4;
inline constexpr int EnableHook = 0x20;
inline constexpr int EnableTemplate = 0x40;
inline constexpr int AllowMultiSelect = 0x200;
inline constexpr int FileMustExist = 0x1000;
inline constexpr int Explorer = 0x80000;
} // namespace DlgFlags

// The caller's filter list with every "|" and ":" turned into a NUL and two NULs appended.
QString ConvertFilterList(const QString &sFilter);
// The text up to its first NUL.
QString TrimNull(const QString &text);
// The index-th (1-based) description/pattern pair of a NUL-separated list as description, NUL,
// pattern; "" for an empty list or an index that names no pair.
QString FilterLookup(const QString &list, int index);
// The name filters of the file dialog for a converted list, one per pair: the description and the
// patterns in parentheses, ";" between patterns becoming a blank and "*.*" becoming "*" (all files,
// also those without a dot).
QStringList DialogNameFilters(const QString &convertedList);
// The start folder: sInitDir, or the folder part of sFileName up to its last "\" (else "/").
QString DialogStartFolder(const QString &sFileName, const QString &sInitDir);

// Both dialogs return true when a file was chosen. On false, sFileName, sFileTitle and sFilter are
// empty and lFlags is 0. owner may be nullptr (no owner window).
bool OpenDialog(QString &sFileName, QString &sFileTitle, bool bFileMustExist, bool bMultiSelect,
                bool &bReadOnly, bool bHideReadOnly, QString &sFilter, int &lFilterIndex,
                const QString &sInitDir, const QString &sTitle, const QString &sDefExt, QWidget *owner,
                int &lFlags);
bool SaveDialog(QString &sFileName, QString &sFileTitle, bool bOverwritePrompt, QString &sFilter,
                int &lFilterIndex, const QString &sInitDir, const QString &sTitle, const QString &sDefExt,
                QWidget *owner, int &lFlags);

// Runs a prepared dialog and reports the chosen files and name filter; true when a file was
// chosen. The default runs it modally; tests install their own so no dialog is shown.
using FileDialogRunner = std::function<bool(QFileDialog &dialog, QStringList &files, QString &nameFilter)>;
void SetFileDialogRunner(FileDialogRunner runner);
