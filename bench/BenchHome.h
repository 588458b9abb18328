// The benchmarks run with throwaway per-user folders, so that they never read or write the user's
// own files, and on the offscreen platform unless told otherwise. Call before the application
// object is made; the folders live as long as `home`.
#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline void UseThrowawayHome(const QTemporaryDir &home)
{
    for (const char *d : {"data", "config", "runtime"})
        QDir().mkpath(home.filePath(QString::fromLatin1(d)));
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.filePath("runtime").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
