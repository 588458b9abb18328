// File, text and INI helpers shared by the whole program (the window helpers are in ui/FormHelpers). Paths
// may use "\" or "/" as separator: a path's separator is "\" when it holds one anywhere, else "/".
#pragma once
#include <QDateTime>
#include <QString>

#include <functional>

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
// The same away from the UI thread: when all are taken the error-log line goes to *trapText
// (for the caller to write on the UI thread) instead of the error log.
QString GetNextAvailFile(const QString &path, bool nameOnly, QString *trapText);
// The same series of names, taking the first one that `mayTake` accepts (a full path) instead of
// the first that no file has; with trapText, as above away from the UI thread.
QString GetNextAvailFile(const QString &path, const std::function<bool(const QString &)> &mayTake,
                         QString *trapText = nullptr);
// Creates the file or cuts it to length 0; when it cannot, the system's reason goes to *reason.
bool ClearFile(const QString &path, QString *reason = nullptr);
// Last-write time in local time, to the second; the zero date (30 Dec 1899) when unreadable.
QDateTime GetFileModifiedDate(const QString &path);
QDateTime ZeroDate();

// The options file that the INI helpers read and write when given no file: the program's
// Settings.ini, which the program options set at start-up (ProgramOptions::SettingsFile).
QString DefaultIniFile();
void SetDefaultIniFile(const QString &path);

// INI values; an empty file means DefaultIniFile(). Values are cut to 254 characters. A value that
// cannot be written leaves the file as it was and is reported in the event list and the error log.
QString ReadIniString(const QString &section, const QString &key, const QString &file = QString());
int WriteIniString(const QString &section, const QString &key, const QString &value,
                   const QString &file = QString());
