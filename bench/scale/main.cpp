// Scale benchmark of the whole program (run by hand, not a test): N simulated units in one process
// (unitsim --units N), QarnMulti with one site per unit polling them through its request server
// QarnThreadCOM, and beside it a plain poller (one thread, QNetworkAccessManager) over the same units
// at the same rate. For each N it reports, for both: resident memory per site, CPU, the UI thread's
// time per poll tick and per page render (median and worst), and the longest wait of a posted event.
//
// Usage: bench_scale [--sites 100,1000] [--seconds 60] [--interval 200] [--warmup-rounds 2]
//
// QarnMulti runs in this benchmark's own process (a child of the driver), started as its entry point
// starts it: the main window on the offscreen platform, the site monitor and every window hook, the
// real request server. Running it in process lets the benchmark time the poll tick and each page's
// completion on the UI thread without adding anything to the program; the poller runs in a second
// child, the units in a third, so that each one's memory and CPU are its own.
#include "IniFile.h"
#include "PageParser.h"
#include "Program.h"
#include "RequestLink.h"
#include "RequestObject.h"
#include "WinTimer.h"
#include "frmMain.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modPoll.h"
#include "modSites.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// --- Measuring --------------------------------------------------------------------------------

// Resident memory of a process in KB (VmRSS), -1 when it cannot be read.
long rssKb(qint64 pid)
{
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// CPU time (user and system) a process has used, in seconds; -1 when it cannot be read.
double cpuSeconds(qint64 pid)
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

double msSince(const QElapsedTimer &t)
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

// Runs the event loop for ms milliseconds.
void runFor(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

QList<quint16> readPorts(const QString &file)
{
    QList<quint16> ports;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.toUInt() > 0)
                ports.append(quint16(line.toUInt()));
    return ports;
}

using Result = QMap<QString, double>;

void printResult(const Result &r)
{
    QByteArray out = "RESULT";
    for (auto it = r.begin(); it != r.end(); ++it)
        out += ' ' + it.key().toLatin1() + '=' + QByteArray::number(it.value(), 'f', 4);
    std::printf("%s\n", out.constData());
    std::fflush(stdout);
}

void addTimes(Result &r, const QString &name, const Samples &s)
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
    // How long one visit of every site takes.
    qint64 roundMs() const { return qint64(ports.size()) * interval; }
};

// --- QarnMulti ------------------------------------------------------------------------------------

// The program's own request object (a proxy of one in QarnThreadCOM), with the UI thread's time of
// each completion noted: the answer check, the page parser, the rendering into the row and display
// and the main list's update all run inside the completion event.
class TimedRequest final : public RequestObject
{
public:
    static inline Samples *values = nullptr; // values pages with an answer
    static inline int empty = 0;             // completions without an answer

    explicit TimedRequest(QObject *parent) : RequestObject(parent), m_inner(new RequestProxy(this))
    {
        connect(m_inner, &RequestObject::DownloadComplete, this,
                [this](const QString &h, qint32 p, const QString &f, const QString &raw) {
                    setHttpStatus(m_inner->httpStatus());
                    note(f, raw, [&] { emit DownloadComplete(h, p, f, raw); });
                });
        connect(m_inner, &RequestObject::RequestComplete, this,
                [this](const QString &h, qint32 p, const QString &f, const QString &q, const QString &raw) {
                    setHttpStatus(m_inner->httpStatus());
                    note(f, raw, [&] { emit RequestComplete(h, p, f, q, raw); });
                });
    }
    bool HTTPReq_DOWNLOAD(const QString &h, qint32 p, const QString &f, qint32 t) override
    {
        return m_inner->HTTPReq_DOWNLOAD(h, p, f, t);
    }
    bool HTTPReq_GET(const QString &h, qint32 p, const QString &f, const QString &q, qint32 t) override
    {
        return m_inner->HTTPReq_GET(h, p, f, q, t);
    }

private:
    template <typename F> void note(const QString &file, const QString &raw, F &&raise)
    {
        if (raw.isEmpty())
            ++empty;
        if (file == PageParser::ValuesPage && !raw.isEmpty() && values)
            timed(*values, raise);
        else
            raise();
    }
    RequestProxy *m_inner;
};

int runProgram(const RunConfig &cfg)
{
    Samples ticks, renders;
    TimedRequest::values = &renders;
    SetRequestObjectFactory([](QObject *parent) { return new TimedRequest(parent); });

    Program program;
    SettingsFile = ProgramFolder() + QStringLiteral("/Settings.ini");
    IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"),
                         QString::number(cfg.interval), SettingsFile);
    if (!program.startUp(QString()) || !MainForm()) {
        std::fprintf(stderr, "bench_scale: the program did not start\n");
        return 1;
    }
    // Every poll tick is timed: the poll timer calls the scheduler through this.
    WinTimer *poll = PollTimer();
    QObject::disconnect(poll, &WinTimer::timeout, nullptr, nullptr);
    QObject::connect(poll, &WinTimer::timeout, poll, [&ticks] { timed(ticks, &tmrDownload_Timer); });
    auto *probe = new PostedEventProbe(qApp);
    const auto keyOf = [&cfg](int i) { return QStringLiteral("127.0.0.1:%1").arg(cfg.ports[i]); };
    const auto loggedIn = [&] {
        int n = 0;
        for (int i = 0; i < cfg.ports.size(); ++i)
            if (const SiteState *s = MeterAt(Host2Index(keyOf(i))); s && s->accLevel() > 0)
                ++n;
        return n;
    };

    // The first site starts the request server and logs in: what one site costs is measured from there.
    CreateLocation(QStringLiteral("127.0.0.1"), QString::number(cfg.ports[0]), QStringLiteral("admin"));
    QElapsedTimer wait;
    wait.start();
    while (loggedIn() < 1 && wait.elapsed() < 30000)
        runFor(100);
    runFor(1000);
    const qint64 server = RequestServerProcessId();
    const long base = rssKb(0), serverBase = rssKb(server);

    for (int i = 1; i < cfg.ports.size(); ++i)
        CreateLocation(QStringLiteral("127.0.0.1"), QString::number(cfg.ports[i]), QStringLiteral("admin"));
    // The log-in round: every site's first visit.
    Window login;
    login.start(server);
    runFor(cfg.roundMs());
    login.stop(server);
    runFor(qMax<qint64>(0, cfg.warmupRounds - 1) * cfg.roundMs());

    ticks.clear();
    renders.clear();
    probe->waits.clear();
    TimedRequest::empty = 0;
    Window steady;
    steady.start(server);
    runFor(qint64(cfg.seconds) * 1000);
    steady.stop(server);

    Result r;
    r[QStringLiteral("sites")] = cfg.ports.size();
    r[QStringLiteral("rss_base_kb")] = base;
    r[QStringLiteral("rss_kb")] = rssKb(0);
    r[QStringLiteral("server_rss_base_kb")] = serverBase;
    r[QStringLiteral("server_rss_kb")] = rssKb(server);
    r[QStringLiteral("server_threads")] = [server] {
        QDir d(QStringLiteral("/proc/%1/task").arg(server));
        return double(d.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }();
    r[QStringLiteral("cpu_pct")] = steady.cpuPct;
    r[QStringLiteral("server_cpu_pct")] = steady.serverCpuPct;
    r[QStringLiteral("login_cpu_pct")] = login.cpuPct;
    r[QStringLiteral("login_server_cpu_pct")] = login.serverCpuPct;
    r[QStringLiteral("logged_in")] = loggedIn();
    r[QStringLiteral("empty_answers")] = TimedRequest::empty;
    addTimes(r, QStringLiteral("tick"), ticks);
    addTimes(r, QStringLiteral("render"), renders);
    addTimes(r, QStringLiteral("post"), probe->waits);
    printResult(r);
    // The server ends with its input; nothing else needs tidying for a measurement.
    EndRequestServer(2000);
    std::fflush(stdout);
    ::_exit(0);
}

// --- The plain poller ---------------------------------------------------------------------------

// One thread with QNetworkAccessManager: a timer at the scan interval visits one site per tick in
// turn and fetches its values page (every 31st visit its labels, settings and alarm settings
// instead, as the program does); each answer is split into its lines and shown in the site's row
// of a list.
class Poller : public QObject
{
public:
    Samples ticks, renders;
    int answers = 0, empty = 0;

    Poller(const QList<quint16> &ports, int interval) : m_ports(ports)
    {
        m_list.setColumnCount(10);
        m_list.setHeaderLabels({QStringLiteral("Host"), QStringLiteral("Name"), QStringLiteral("Ch 1"),
                                QStringLiteral("Ch 2"), QStringLiteral("Ch 3"), QStringLiteral("Ch 4"),
                                QStringLiteral("Cust"), QStringLiteral("Ext"), QStringLiteral("Relays"),
                                QStringLiteral("Status")});
        m_list.resize(900, 600);
        m_list.show();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        connect(&m_timer, &QTimer::timeout, this, [this] { timed(ticks, [this] { tick(); }); });
    }

    // Shows the rows of the first n sites.
    void addRows(int n)
    {
        while (int(m_items.size()) < n) {
            auto *item = new QTreeWidgetItem(&m_list);
            item->setText(0, QStringLiteral("127.0.0.1:%1").arg(m_ports[int(m_items.size())]));
            m_items.push_back(item);
            m_visits.push_back(30);
        }
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    // Fetches one page of site i now.
    void fetch(int i, const QString &page)
    {
        const QString url =
            QStringLiteral("http://127.0.0.1:%1/%2&timestamp=%3")
                .arg(m_ports[i])
                .arg(page, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(5000);
        QNetworkReply *reply = m_nam.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply, i, page] {
            // Values pages are timed, as for the program.
            if (page == QLatin1String("vardata.htm"))
                timed(renders, [&] { show(i, page, reply->readAll()); });
            else
                show(i, page, reply->readAll());
            reply->deleteLater();
        });
    }

private:
    void tick()
    {
        if (m_items.empty())
            return;
        const int i = m_next;
        m_next = (m_next + 1) % int(m_items.size());
        if (m_visits[size_t(i)] >= 30) {
            m_visits[size_t(i)] = 0;
            for (const char *page : {"lbldata.htm", "setdata.htm", "alarmdata.htm"})
                fetch(i, QString::fromLatin1(page));
        } else {
            ++m_visits[size_t(i)];
            fetch(i, QStringLiteral("vardata.htm"));
        }
    }

    void show(int i, const QString &page, const QByteArray &body)
    {
        QTreeWidgetItem *item = m_items[size_t(i)];
        if (body.isEmpty()) {
            ++empty;
            item->setText(9, QStringLiteral("No answer"));
            return;
        }
        ++answers;
        const QList<QByteArray> lines = body.split('\n');
        auto line = [&lines](int n) { return QString::fromLatin1(lines.value(n).trimmed()); };
        if (page == QLatin1String("lbldata.htm")) {
            item->setText(1, line(1));
        } else if (page == QLatin1String("vardata.htm")) {
            // Relays 1-6, custom LEDs 15-16, inputs 17-18, raw channel values 19-22, scalars 37-40.
            for (int c = 0; c < 4; ++c) {
                const double value = line(19 + c).toDouble() * line(37 + c).toDouble() / 255.0;
                item->setText(2 + c, QString::number(value, 'f', 2));
            }
            item->setText(6, line(15) + QLatin1Char('/') + line(16));
            item->setText(7, line(17) + QLatin1Char('/') + line(18));
            QString relays;
            for (int r = 1; r <= 6; ++r)
                relays += line(r) == QLatin1String("1") ? QLatin1Char('X') : QLatin1Char('-');
            item->setText(8, relays);
            item->setText(9, QStringLiteral("OK"));
        }
    }

    QList<quint16> m_ports;
    QTreeWidget m_list;
    QNetworkAccessManager m_nam;
    QTimer m_timer;
    std::vector<QTreeWidgetItem *> m_items;
    std::vector<int> m_visits;
    int m_next = 0;
};

int runPoller(const RunConfig &cfg)
{
    Poller poller(cfg.ports, cfg.interval);
    auto *probe = new PostedEventProbe(qApp);
    // As for the program: the first site's row and page, then what the others add.
    poller.addRows(1);
    poller.fetch(0, QStringLiteral("vardata.htm"));
    runFor(2000);
    const long base = rssKb(0);
    poller.addRows(int(cfg.ports.size()));
    poller.start();
    runFor(cfg.roundMs());
    poller.ticks.clear();
    poller.renders.clear();
    probe->waits.clear();
    poller.answers = poller.empty = 0;
    Window steady;
    steady.start(0);
    runFor(qint64(cfg.seconds) * 1000);
    steady.stop(0);

    Result r;
    r[QStringLiteral("sites")] = cfg.ports.size();
    r[QStringLiteral("rss_base_kb")] = base;
    r[QStringLiteral("rss_kb")] = rssKb(0);
    r[QStringLiteral("cpu_pct")] = steady.cpuPct;
    r[QStringLiteral("answers")] = poller.answers;
    r[QStringLiteral("empty_answers")] = poller.empty;
    addTimes(r, QStringLiteral("tick"), poller.ticks);
    addTimes(r, QStringLiteral("render"), poller.renders);
    addTimes(r, QStringLiteral("post"), probe->waits);
    printResult(r);
    std::fflush(stdout);
    ::_exit(0);
}

// --- The driver -------------------------------------------------------------------------------

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}

Result parseResult(QProcess &p)
{
    Result r;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        for (const QByteArray &kv : line.mid(7).split(' ')) {
            const qsizetype eq = kv.indexOf('=');
            if (eq > 0)
                r[QString::fromLatin1(kv.left(eq))] = kv.mid(eq + 1).toDouble();
        }
    }
    return r;
}

// Starts a child role of this program over the units of portsFile; false when it cannot start.
bool startRole(QProcess &p, const QString &role, const QString &portsFile, const RunConfig &cfg,
               const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *d : {"data", "config", "runtime"}) {
        const QString path = home + QLatin1Char('/') + role + QLatin1Char('/') + QLatin1String(d);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QLatin1Char('/') + role + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QLatin1Char('/') + role + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"),
               home + QLatin1Char('/') + role + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("HOME"), home + QLatin1Char('/') + role);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments({QStringLiteral("--role"), role, QStringLiteral("--ports"), portsFile,
                    QStringLiteral("--seconds"), QString::number(cfg.seconds), QStringLiteral("--interval"),
                    QString::number(cfg.interval), QStringLiteral("--warmup-rounds"),
                    QString::number(cfg.warmupRounds)});
    p.start();
    return p.waitForStarted(10000);
}

QString fmt(double v, int decimals = 2)
{
    return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', decimals);
}

void line(const char *label, const QString &program, const QString &poller, const QString &target = {})
{
    std::printf("  %-40s %-28s %-14s %s\n", label, qPrintable(program), qPrintable(poller),
                qPrintable(target));
}

QString mark(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

void report(int n, const RunConfig &cfg, const Result &prog, const Result &poll, const QString &loadBefore)
{
    const double sitesAdded = qMax(1.0, prog.value(QStringLiteral("sites")) - 1);
    const double progPerSite =
        (prog.value(QStringLiteral("rss_kb")) - prog.value(QStringLiteral("rss_base_kb"))) / sitesAdded;
    const double serverPerSite =
        (prog.value(QStringLiteral("server_rss_kb")) - prog.value(QStringLiteral("server_rss_base_kb"))) /
        sitesAdded;
    const double pollPerSite =
        (poll.value(QStringLiteral("rss_kb")) - poll.value(QStringLiteral("rss_base_kb"))) /
        qMax(1.0, poll.value(QStringLiteral("sites")) - 1);
    const double progCpu =
        prog.value(QStringLiteral("cpu_pct")) + prog.value(QStringLiteral("server_cpu_pct"));
    const double pollCpu = poll.value(QStringLiteral("cpu_pct"));
    const bool targets = n >= 1000;

    std::printf("\nN = %d sites, ScanInterval %d ms: steady window %d s after %d round(s) of %.0f s; load "
                "average %s before, %s after\n",
                n, cfg.interval, cfg.seconds, cfg.warmupRounds, double(cfg.roundMs()) / 1000,
                qPrintable(loadBefore), qPrintable(loadAverage()));
    line("", QStringLiteral("QarnMulti"), QStringLiteral("plain poller"),
         targets ? QStringLiteral("target (N=1000)") : QString());
    line("resident total, MB",
         fmt(prog.value(QStringLiteral("rss_kb")) / 1024, 1) + QStringLiteral(" + server ") +
             fmt(prog.value(QStringLiteral("server_rss_kb")) / 1024, 1),
         fmt(poll.value(QStringLiteral("rss_kb")) / 1024, 1));
    line("resident per site, KB (program)", fmt(progPerSite, 1), fmt(pollPerSite, 1),
         targets ? QStringLiteral("< 25: ") + mark(progPerSite < 25) : QString());
    line("resident per site, KB (server)",
         fmt(serverPerSite, 1) + QStringLiteral(" (") + fmt(prog.value(QStringLiteral("server_threads")), 0) +
             QStringLiteral(" threads)"),
         QString(), targets ? QStringLiteral("< 32: ") + mark(serverPerSite < 32) : QString());
    line("CPU %, steady (program + server)",
         fmt(prog.value(QStringLiteral("cpu_pct"))) + QStringLiteral(" + ") +
             fmt(prog.value(QStringLiteral("server_cpu_pct"))) + QStringLiteral(" = ") + fmt(progCpu),
         fmt(pollCpu), targets ? QStringLiteral("<= 2x poller: ") + mark(progCpu <= 2 * pollCpu) : QString());
    line("CPU %, log-in round",
         fmt(prog.value(QStringLiteral("login_cpu_pct"))) + QStringLiteral(" + ") +
             fmt(prog.value(QStringLiteral("login_server_cpu_pct"))),
         QString());
    line("poll tick ms, median / worst",
         fmt(prog.value(QStringLiteral("tick_median_ms")), 3) + QStringLiteral(" / ") +
             fmt(prog.value(QStringLiteral("tick_worst_ms"))),
         fmt(poll.value(QStringLiteral("tick_median_ms")), 3) + QStringLiteral(" / ") +
             fmt(poll.value(QStringLiteral("tick_worst_ms"))),
         targets
             ? QStringLiteral("< 0.3 / < 16: ") + mark(prog.value(QStringLiteral("tick_median_ms")) < 0.3 &&
                                                       prog.value(QStringLiteral("tick_worst_ms")) < 16)
             : QString());
    line("values page render ms, median / worst",
         fmt(prog.value(QStringLiteral("render_median_ms")), 3) + QStringLiteral(" / ") +
             fmt(prog.value(QStringLiteral("render_worst_ms"))),
         fmt(poll.value(QStringLiteral("render_median_ms")), 3) + QStringLiteral(" / ") +
             fmt(poll.value(QStringLiteral("render_worst_ms"))));
    line("posted-event wait ms, worst", fmt(prog.value(QStringLiteral("post_worst_ms"))),
         fmt(poll.value(QStringLiteral("post_worst_ms"))),
         targets ? QStringLiteral("< 16: ") + mark(prog.value(QStringLiteral("post_worst_ms")) < 16)
                 : QString());
    line("ticks / pages in the window",
         fmt(prog.value(QStringLiteral("tick_count")), 0) + QStringLiteral(" / ") +
             fmt(prog.value(QStringLiteral("render_count")), 0),
         fmt(poll.value(QStringLiteral("tick_count")), 0) + QStringLiteral(" / ") +
             fmt(poll.value(QStringLiteral("answers")), 0));
    line("logged in / empty answers",
         fmt(prog.value(QStringLiteral("logged_in")), 0) + QStringLiteral(" / ") +
             fmt(prog.value(QStringLiteral("empty_answers")), 0),
         QStringLiteral("- / ") + fmt(poll.value(QStringLiteral("empty_answers")), 0));
    std::fflush(stdout);
}

int runDriver(const QList<int> &sizes, const RunConfig &base)
{
    const QString unitsim = QCoreApplication::applicationDirPath() + QStringLiteral("/unitsim");
    QTemporaryDir home;
    if (!home.isValid() || !QFileInfo(unitsim).isExecutable()) {
        std::fprintf(stderr, "bench_scale: needs %s and a temporary folder\n", qPrintable(unitsim));
        return 1;
    }
    std::printf("bench_scale: QarnMulti (offscreen, in a child process, with QarnThreadCOM) against a plain "
                "QNetworkAccessManager poller; %ld cores\n",
                sysconf(_SC_NPROCESSORS_ONLN));
    for (int n : sizes) {
        QProcess units;
        units.setProgram(unitsim);
        units.setArguments({QStringLiteral("--units"), QString::number(n), QStringLiteral("--name"),
                            QStringLiteral("Unit")});
        units.start();
        if (!units.waitForStarted(10000)) {
            std::fprintf(stderr, "bench_scale: unitsim did not start\n");
            return 1;
        }
        QByteArray ports;
        QElapsedTimer clock;
        clock.start();
        while (ports.count('\n') < n && clock.elapsed() < 60000 && units.state() == QProcess::Running) {
            units.waitForReadyRead(1000);
            ports += units.readAllStandardOutput();
        }
        ports.replace("PORT ", "");
        if (ports.count('\n') < n) {
            std::fprintf(stderr, "bench_scale: unitsim did not open %d units\n", n);
            return 1;
        }
        const QString portsFile = home.filePath(QStringLiteral("ports-%1").arg(n));
        QFile f(portsFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(ports) != ports.size())
            return 1;
        f.close();

        RunConfig cfg = base;
        cfg.ports = readPorts(portsFile);
        const QString load = loadAverage();
        QProcess program, poller;
        if (!startRole(program, QStringLiteral("program"), portsFile, cfg, home.path()) ||
            !startRole(poller, QStringLiteral("poller"), portsFile, cfg, home.path())) {
            std::fprintf(stderr, "bench_scale: a child did not start\n");
            return 1;
        }
        const int limit =
            int(qMin<qint64>(INT_MAX, (cfg.warmupRounds + 1) * cfg.roundMs() + cfg.seconds * 1000 + 120000));
        program.waitForFinished(limit);
        poller.waitForFinished(limit);
        const Result prog = parseResult(program), poll = parseResult(poller);
        if (prog.isEmpty() || poll.isEmpty())
            std::fprintf(stderr, "bench_scale: no result from %s\n%s%s\n",
                         prog.isEmpty() ? "the program" : "the poller",
                         program.readAllStandardError().constData(),
                         poller.readAllStandardError().constData());
        units.terminate();
        units.waitForFinished(10000);
        report(n, cfg, prog, poll, load);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The children need a platform before the application exists.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription(
        QStringLiteral("Scale benchmark: QarnMulti and a plain poller over N simulated units."));
    cl.addHelpOption();
    const QCommandLineOption sites(QStringLiteral("sites"),
                                   QStringLiteral("Comma-separated site counts (100,1000)."),
                                   QStringLiteral("LIST"), QStringLiteral("100,1000"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Length of the measured window (60)."),
                                     QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption interval(QStringLiteral("interval"), QStringLiteral("ScanInterval in ms (200)."),
                                      QStringLiteral("MS"), QStringLiteral("200"));
    const QCommandLineOption warmup(
        QStringLiteral("warmup-rounds"),
        QStringLiteral("Rounds over every site before the window: the log-in round, "
                       "then the labels round (2)."),
        QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption role(QStringLiteral("role"), QStringLiteral("Internal: program or poller."),
                                  QStringLiteral("ROLE"));
    const QCommandLineOption ports(QStringLiteral("ports"), QStringLiteral("Internal: the units' ports."),
                                   QStringLiteral("FILE"));
    cl.addOptions({sites, seconds, interval, warmup, role, ports});
    cl.process(app);

    RunConfig cfg;
    cfg.seconds = qMax(1, cl.value(seconds).toInt());
    cfg.interval = qMax(200, cl.value(interval).toInt());
    cfg.warmupRounds = qMax(1, cl.value(warmup).toInt());
    if (cl.isSet(role)) {
        cfg.ports = readPorts(cl.value(ports));
        if (cfg.ports.isEmpty())
            return 1;
        return cl.value(role) == QLatin1String("program") ? runProgram(cfg) : runPoller(cfg);
    }
    QList<int> sizes;
    for (const QString &s : cl.value(sites).split(QLatin1Char(',')))
        if (s.toInt() > 0)
            sizes.append(s.toInt());
    return runDriver(sizes, cfg);
}
