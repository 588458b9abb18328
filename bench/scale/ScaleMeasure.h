// What the scale benchmark measures and how it reports it: memory and CPU of a process, samples of
// UI-thread times, the wait of a posted event, a run's settings and the result line a child prints.
#pragma once
#include "BenchHome.h"
#include "PortsFile.h"
#include "ProcessFigures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

// Resident memory of a process in KB (VmRSS), -1 when it cannot be read.
inline long rssKb(qint64 pid)
{
    return ProcessFigures::of(pid).rssKb;
}

// CPU time (user and system) a process has used, in seconds; -1 when it cannot be read.
inline double cpuSeconds(qint64 pid)
{
    if (pid <= 0) {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name (which may hold spaces) start behind the last ')'.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Samples
{
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    void clear() { ms.clear(); }
    double median() const
    {
        if (ms.empty())
            return -1;
        std::vector<double> s = ms;
        std::nth_element(s.begin(), s.begin() + s.size() / 2, s.end());
        return s[s.size() / 2];
    }
    double worst() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
};

inline double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

template <typename F> void timed(Samples &into, F &&run)
{
    QElapsedTimer t;
    t.start();
    run();
    into.add(msSince(t));
}

// The longest wait of a posted event: every 20 ms an event is posted to the UI thread, and the time
// until it runs is noted.
class PostedEventProbe : public QObject
{
public:
    Samples waits;
    explicit PostedEventProbe(QObject *parent) : QObject(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto posted = std::make_shared<QElapsedTimer>();
            posted->start();
            QMetaObject::invokeMethod(
                this, [this, posted] { waits.add(msSince(*posted)); }, Qt::QueuedConnection);
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// The measured window of one process: CPU and wall time from start() to stop().
struct Window
{
    QElapsedTimer wall;
    double cpu0 = 0, serverCpu0 = 0;
    double cpuPct = -1, serverCpuPct = -1;
    void start(qint64 server)
    {
        wall.start();
        cpu0 = cpuSeconds(0);
        serverCpu0 = server > 0 ? cpuSeconds(server) : 0;
    }
    void stop(qint64 server)
    {
        const double secs = double(wall.nsecsElapsed()) / 1e9;
        cpuPct = 100.0 * (cpuSeconds(0) - cpu0) / secs;
        serverCpuPct = server > 0 ? 100.0 * (cpuSeconds(server) - serverCpu0) / secs : -1;
    }
};

using Result = QMap<QString, double>;

inline void printResult(const Result &r)
{
    QByteArray out = "RESULT";
    for (auto it = r.begin(); it != r.end(); ++it)
        out += ' ' + it.key().toLatin1() + '=' + QByteArray::number(it.value(), 'f', 4);
    std::printf("%s\n", out.constData());
    std::fflush(stdout);
}

inline void addTimes(Result &r, const QString &name, const Samples &s)
{
    r[name + QStringLiteral("_median_ms")] = s.median();
    r[name + QStringLiteral("_worst_ms")] = s.worst();
    r[name + QStringLiteral("_count")] = double(s.ms.size());
}

struct RunConfig
{
    QList<quint16> ports;
    int interval = 200;
    int seconds = 60;
    int warmupRounds = 2;
    // The program's sites each get this many notification entries (none of which fires).
    int entries = 20;
    // The harness's own measuring: the posted-event probe and the timing of each tick and page.
    // A poller without it shows what the measuring itself costs.
    bool probe = true;
    // Every site writes a software-log entry every minute (the poller one line per site per minute).
    bool logEveryMinute = false;
    // How long one visit of every site takes.
    qint64 roundMs() const { return qint64(ports.size()) * interval; }
};
