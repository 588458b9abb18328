// The benchmarks run with throwaway per-user folders, so that they never read or write the user's
// own files, and on the offscreen platform unless told otherwise. Call before the application
// object is made; the folders live as long as `home`.
#pragma once
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

// Makes the data, config and runtime folders under `folder` (the runtime one private).
inline void MakeThrowawayFolders(const QString &folder)
{
    for (const char *d : {"data", "config", "runtime"})
        QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(d));
    QFile::setPermissions(folder + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline void UseThrowawayHome(const QTemporaryDir &home)
{
    MakeThrowawayFolders(home.path());
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.filePath("runtime").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The environment of a child process of a benchmark: this one's, with its own throwaway per-user
// folders (and home) under `folder`, on the offscreen platform.
inline QProcessEnvironment ThrowawayEnvironment(const QString &folder)
{
    MakeThrowawayFolders(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("HOME"), folder);
    return env;
}

// Runs the event loop for ms milliseconds.
inline void runFor(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec();
}
