// What a running process holds, read from /proc: resident memory, its anonymous part (the heap and
// the threads' stacks), threads and open descriptors. Pid 0 reads this process. And the machine's
// load, printed beside figures that a busy machine would change.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

struct ProcessFigures
{
    long rssKb = -1;      // VmRSS
    long anonKb = -1;     // RssAnon
    int threads = -1;     // Threads
    int descriptors = -1; // entries of /proc/<pid>/fd

    bool valid() const { return rssKb >= 0; }

    static QString procPath(qint64 pid, const char *entry)
    {
        return pid > 0 ? QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry))
                       : QStringLiteral("/proc/self/%1").arg(QLatin1String(entry));
    }

    // The figures of a process; each one that cannot be read stays -1.
    static ProcessFigures of(qint64 pid)
    {
        ProcessFigures p;
        QFile f(procPath(pid, "status"));
        if (!f.open(QIODevice::ReadOnly))
            return p;
        const auto number = [](const QByteArray &line, int from) {
            return line.mid(from).trimmed().split(' ').value(0).toLong();
        };
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                p.rssKb = number(line, 6);
            else if (line.startsWith("RssAnon:"))
                p.anonKb = number(line, 8);
            else if (line.startsWith("Threads:"))
                p.threads = int(number(line, 8));
        }
        const QDir fds(procPath(pid, "fd"));
        if (fds.exists())
            p.descriptors = int(fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
        return p;
    }
};

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}
