/*
 * Paths are split as text alone: separatorOf picks "\" or "/" for each path, so GetFileNamePart,
 * GetFolderPart and MakeSafeFileName agree on where the name starts. nextName builds the series of
 * candidate names behind all three GetNextAvailFile overloads, which differ only in the acceptance
 * test and in where the overflow message goes. The default options file is a function-local static
 * shared by DefaultIniFile and SetDefaultIniFile, and the INI helpers fall back to it when given
 * an empty file name.
 */
#include "modHelpers.h"

#include "EventList.h"
#include "IniFile.h"
#include "SystemServices.h"
#include "modMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A single backslash anywhere makes "\" the separator, so in "C:\a/b.txt" the name is "a/b.txt".
QChar separatorOf(const QString &path)
{
    return path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
}
} // namespace

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A folder with that name does not count as a file.
    return info.exists() && info.isFile();
}

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString GetFileNamePart(const QString &path, int part)
{
    // Without a separator lastIndexOf gives -1, so mid(0) keeps the whole path as the name.
    const qsizetype sep = path.lastIndexOf(separatorOf(path));
    const QString name = path.mid(sep + 1);
    // The last dot splits the name: "a.tar.gz" gives "a.tar" and "gz", and ".ini" gives an empty
    // base with the extension "ini"; any part other than 1 or 2 returns the whole name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    switch (part) {
    case 1:
        return dot < 0 ? name : name.left(dot);
    case 2:
        return dot < 0 ? QString() : name.mid(dot + 1);
    default:
        return name;
    }
}

QString GetFolderPart(const QString &path)
{
    const qsizetype sep = path.lastIndexOf(separatorOf(path));
    // "C:\x\y.txt" gives "C:\x\", keeping the separator so a file name can be appended directly.
    return sep < 0 ? QString() : path.left(sep + 1);
}

QString MakeSafeFileName(const QString &path)
{
    const qsizetype sep = path.lastIndexOf(separatorOf(path));
    QString name = path.mid(sep + 1);
    // Only the name part is changed, so a "/" inside the name of a backslash path also becomes
    // "_".
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    return path.left(sep + 1) + name;
}

namespace {
// Names tried are the plain name, then "name (1)" to "name (997)"; when the counter reaches 998
// the 998th refusal ends the search.
QString nextName(const QString &path, bool nameOnly, const std::function<bool(const QString &)> &mayTake,
                 QString *trapText = nullptr)
{
    const QString folder = GetFolderPart(path);
    const QString base = GetFileNamePart(path, 1);
    const QString ext = GetFileNamePart(path, 2);
    // The dot comes back only when there was an extension, so "log" becomes "log (1)".
    const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    QString candidate = base + dotExt;
    for (int counter = 1; !mayTake(folder + candidate); ++counter) {
        if (counter > 997) {
            const QString text =
                ErrorMessage(58, QStringLiteral("File already exists"), QStringLiteral("GetNextAvailFile"),
                             QStringLiteral("Module"), QStringLiteral("modMain"), __LINE__);
            // Away from the UI thread the caller receives the message instead of the log being
            // written here; either way the result is empty.
            if (trapText)
                *trapText = text;
            else
                WriteErrorLog(text);
            return {};
        }
        candidate = base + QStringLiteral(" (") + QString::number(counter) + QLatin1Char(')') + dotExt;
    }
    return nameOnly ? candidate : folder + candidate;
}
} // namespace

QString GetNextAvailFile(const QString &path, bool nameOnly)
{
    return GetNextAvailFile(path, nameOnly, nullptr);
}

QString GetNextAvailFile(const QString &path, bool nameOnly, QString *trapText)
{
    // Only an existing file blocks a name; a folder with the same name does not, since FileExists
    // requires a file.
    return nextName(
        path, nameOnly, [](const QString &candidate) { return !FileExists(candidate); }, trapText);
}

QString GetNextAvailFile(const QString &path, const std::function<bool(const QString &)> &mayTake,
                         QString *trapText)
{
    // This overload always returns the full path.
    return nextName(path, false, mayTake, trapText);
}

bool ClearFile(const QString &path, QString *reason)
{
    QFile f(path);
    // Truncate both creates a missing file and empties an existing one; the file closes when f
    // goes out of scope.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    if (reason)
        *reason = f.errorString();
    return false;
}

QDateTime ZeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime GetFileModifiedDate(const QString &path)
{
    QDateTime t = SystemServices::fileModified(path);
    if (!t.isValid())
        return ZeroDate();
    // Milliseconds are dropped, so two times that fall within the same second compare equal.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

namespace {
QString &defaultIniFile()
{
    static QString path;
    return path;
}
} // namespace

QString DefaultIniFile()
{
    return defaultIniFile();
}

void SetDefaultIniFile(const QString &path)
{
    defaultIniFile() = path;
}

QString ReadIniString(const QString &section, const QString &key, const QString &file)
{
    // A missing key reads as an empty string before the cut.
    return IniFile::readString(section, key, QString(), file.isEmpty() ? DefaultIniFile() : file).left(254);
}

int WriteIniString(const QString &section, const QString &key, const QString &value, const QString &file)
{
    const QString path = file.isEmpty() ? DefaultIniFile() : file;
    QString reason;
    // The result is 1 or 0 rather than a bool.
    if (IniFile::writeString(section, key, value, path, &reason))
        return 1;
    // The file keeps what it held; the operator learns that the option was not stored.
    const QString msg = QStringLiteral("The options file \"") + path +
                        QStringLiteral("\" could not be written (") + reason +
                        QStringLiteral("); it keeps the values it held before.");
    // The failure appears both in the event list and in the error log; a repeat of the same
    // message directly after is dropped by WriteErrorLog.
    PrintMsg(QStringLiteral("ERROR"), msg);
    WriteErrorLog(msg);
    return 0;
}
