/*
 * Returns the program's per-user data and config folders under the standard writable locations,
 * creating them on demand. It also returns the running executable's folder, path and name as
 * QCoreApplication reports them.
 */
#include "AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppFolder {

QString programFolder()
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/QarnMulti");
    QDir().mkpath(path);
    return path;
}

QString configFolder()
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/QarnMulti");
    // Owner-only permissions are set only when the folder is created; an existing folder keeps its
    // permissions.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

QString executableFolder() { return QCoreApplication::applicationDirPath(); }
QString executablePath() { return QCoreApplication::applicationFilePath(); }
QString executableName() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

} // namespace AppFolder
