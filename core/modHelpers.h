// File, text and form helpers shared by the whole program. Paths may use "\" or "/" as separator:
// a path's separator is "\" when it holds one anywhere, else "/".
#pragma once
#include <QDateTime>
#include <QString>

class QLineEdit;
class QTreeWidget;
class QWidget;

bool FileExists(const QString &path);
bool FolderExists(const QString &path);
// part 0: file-name part; 1: without its extension; 2: the extension (empty without a ".").
QString GetFileNamePart(const QString &path, int part);
// The folder part with its final separator; empty when the path has none.
QString GetFolderPart(const QString &path);
// Folder part unchanged, file-name part with / \ : * ? " < > | turned into "_".
QString MakeSafeFileName(const QString &path);
// The first of name, "name (1)", ... "name (997)" that no file has; empty (and logged) when all
// are taken, so a caller never gets a name that exists.
QString GetNextAvailFile(const QString &path, bool nameOnly = false);
// Creates the file or cuts it to length 0.
bool ClearFile(const QString &path);
// Last-write time in local time, to the second; the zero date (30 Dec 1899) when unreadable.
QDateTime GetFileModifiedDate(const QString &path);
QDateTime ZeroDate();

// INI values; an empty file means SettingsFile. Values are cut to 254 characters.
QString ReadIniString(const QString &section, const QString &key, const QString &file = QString());
int WriteIniString(const QString &section, const QString &key, const QString &value,
                   const QString &file = QString());

// Keeps a whole-number box within 0..32767 (see the rules in the source).
void ValidateInt(QLineEdit *box);
// Paints a window and its labels, frames, picture boxes, check boxes and option buttons.
void SetFormBackColor(QWidget *window, quint32 winColor);
// The column of a list whose header carries that key (Qt::UserRole of the header item); -1 and a
// logged error for an unknown key.
int GetColumnIndex(QTreeWidget *list, const QString &key);
// Marks a list column with its key.
void SetColumnKey(QTreeWidget *list, int column, const QString &key);
// One of the program's windows has exactly that name.
bool IsFormLoaded(const QString &name);
