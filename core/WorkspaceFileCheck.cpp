/*
 * Stamps a file's bytes with their size and SHA-256 hash, then compares a file on disk with a
 * stamp: first by size, which needs no reading, then by a fresh hash of the whole file.
 */
#include "WorkspaceFileCheck.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

WorkspaceFileStamp WorkspaceFileStampOf(const QByteArray &bytes)
{
    return {bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

QString WorkspaceFileChange(const QString &path, const WorkspaceFileStamp &stamp)
{
    const QFileInfo info(path);
    const QString when = info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (info.size() != stamp.size)
        return QStringLiteral(
                   "changed at %1: it now holds %2 bytes, %3 when this program last loaded or saved it")
            .arg(when)
            .arg(info.size())
            .arg(stamp.size);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it can no longer be read: %1").arg(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that fails partway counts as unreadable rather than as other contents.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return QStringLiteral("it can no longer be read: %1").arg(file.errorString());
    // Same size and hash: nothing a save would lose.
    if (hash.result() == stamp.hash)
        return {};
    return QStringLiteral("changed at %1: the same size, other contents").arg(when);
}
