// Small file helpers of the workspace tests: a folder in the private home, a file written record by
// record as the workspace writer frames them, raw bytes in and out, and a rectangle as text.
#pragma once
#include "CoreTestSupport.h"
#include "WorkspaceRecords.h"

#include <QRect>

namespace WorkspaceFiles {

inline QString folder()
{
    const QString f = testHome().path() + QStringLiteral("/ws");
    QDir().mkpath(f);
    return f;
}

inline bool writeRecords(const QString &path, const QStringList &records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &r : records)
        WriteBinString(f, r);
    return true;
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QString pixels(const QRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace WorkspaceFiles
