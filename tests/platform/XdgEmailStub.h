// A stand-in for the desktop's xdg-email, first in PATH while it lives: a script that writes its
// arguments, NUL-separated, to a file of the test's own, then sleeps and exits as the test asks.
// The tests of the hand-off to the default mail client see through it what the tool was given, and
// whether it was started at all.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

class XdgEmailStub
{
public:
    XdgEmailStub() : m_path(qgetenv("PATH")) { qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + m_path); }
    ~XdgEmailStub() { qputenv("PATH", m_path); }
    XdgEmailStub(const XdgEmailStub &) = delete;
    XdgEmailStub &operator=(const XdgEmailStub &) = delete;

    // (Re)writes the tool; what an earlier one recorded is gone.
    bool make(int exitCode = 0, double sleepSeconds = 0)
    {
        QFile::remove(argsFile());
        QFile stub(m_bin.filePath(QStringLiteral("xdg-email")));
        if (!stub.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        stub.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + argsFile().toLocal8Bit() + "\"\nsleep " +
                   QByteArray::number(sleepSeconds) + "\nexit " + QByteArray::number(exitCode) + "\n");
        stub.close();
        return stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString argsFile() const { return m_bin.filePath(QStringLiteral("args")); }
    // The tool was started (and has written its arguments).
    bool started() const { return QFile::exists(argsFile()); }
    // The arguments the tool was given, one per element.
    QList<QByteArray> recorded() const
    {
        QFile f(argsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> a = f.readAll().split('\0');
        a.removeLast();
        return a;
    }
    // The PATH the test had before the stand-in.
    QByteArray pathBefore() const { return m_path; }

private:
    QTemporaryDir m_bin;
    QByteArray m_path;
};
