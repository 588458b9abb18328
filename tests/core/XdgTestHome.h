// A temporary home for one test executable: XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR
// point into it from before main(), so neither the application object nor the code under test
// ever reads or writes the real home.
#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

struct XdgTestHome
{
    QTemporaryDir dir;
    XdgTestHome()
    {
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        const QString runtime = dir.filePath("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    QString path(const QString &name) const { return dir.filePath(name); }
};
