// Scale benchmark of the whole program (run by hand, not a test): N simulated units in one process
// (unitsim --units N), QarnMulti with one site per unit polling them through its request server
// QarnThreadCOM, and beside it a plain poller (one thread, QNetworkAccessManager) over the same units
// at the same rate. For each N it reports, for both: resident memory per site, CPU, the UI thread's
// time per poll tick and per page render (median and worst), and the longest wait of a posted event.
//
// Usage: bench_scale [--sites|--units 100,1000,3000] [--seconds 60] [--interval 200] [--warmup-rounds 2]
//                    [--entries 20] [--log-every-minute]
//
// Each of the program's sites has its notification entries filled as a real workspace has them
// (recipients of a full master list, events that do not occur or waits longer than the run), so
// the notification pass does its full work every ten seconds without mailing; its share of the UI
// thread is reported. The poller runs twice at the same time: once measured as the program is (the
// posted-event probe, each tick and page timed) and once without any of that, so the harness's own
// cost shows and the ratios can be read without it.
//
// With --log-every-minute every site writes an entry into its software log each minute (LogInt 1,
// the HTML log a new site gets, archives older than 30 days deleted after each entry as a plant
// that keeps a month of archives has it), and both pollers append the same line (the program's
// HTML entry template filled with the values they show) to a file per site each minute, opening
// the file for each line as the program does.
//
// QarnMulti runs in this benchmark's own process (a child of the driver), started as its entry point
// starts it: the main window on the offscreen platform, the site monitor and every window hook, the
// real request server. Running it in process lets the benchmark time the poll tick and each page's
// completion on the UI thread without adding anything to the program; the poller runs in a second
// child, the units in a third, so that each one's memory and CPU are its own.
#include "IniFile.h"
#include "NotificationPass.h"
#include "PageParser.h"
#include "Poller.h"
#include "Program.h"
#include "ProgramOptions.h"
#include "RequestLink.h"
#include "ScaleMeasure.h"
#include "SiteEvents.h"
#include "SiteParts.h"
#include "SiteState.h"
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

// --- QarnMulti ------------------------------------------------------------------------------------

// Times each completion of the program's request objects (proxies of those in QarnThreadCOM) on
// the UI thread: the answer check, the page parser, the rendering into the row and display and the
// main list's update all run inside the completion event. Watched from the request link, so the
// program's own objects are measured, with nothing added per site.
class CompletionTimer final : public RequestCompletionWatch
{
public:
    Samples *values = nullptr; // values pages with an answer
    int empty = 0;             // completions without an answer

    void started() override { m_clock.start(); }
    void ended(const QString &file, const QString &raw) override
    {
        if (raw.isEmpty())
            ++empty;
        else if (file == PageParser::ValuesPage && values)
            values->add(msSince(m_clock));
    }

private:
    QElapsedTimer m_clock;
};

// Starts the program as its entry point does, with the scan interval of the run, and times every
// poll tick into ticks; false when it did not start.
bool startProgram(const RunConfig &cfg, Samples &ticks, Program &program)
{
    Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
    IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"),
                         QString::number(cfg.interval), Options().SettingsFile());
    if (!program.startUp(QString()) || !MainForm()) {
        std::fprintf(stderr, "bench_scale: the program did not start\n");
        return false;
    }
    // Every poll tick is timed: the poll timer calls the scheduler through this.
    WinTimer *poll = PollTimer();
    QObject::disconnect(poll, &WinTimer::timeout, nullptr, nullptr);
    QObject::connect(poll, &WinTimer::timeout, poll, [&ticks] { timed(ticks, &tmrDownload_Timer); });
    return true;
}

// The notification entries of a site as an operator sets them up: each names a recipient of the
// master list and an event, with a wait far longer than the run; the events are alarms coming on
// (absent at a quiet unit), a few going off and the disconnection.
void fillNotifications(const QString &key, int entries)
{
    static const int events[] = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 20, 21, 22, 26, 27, 28, 5, 15, 29, 32};
    SiteState *site = ProgramSiteTable().siteByKey(key);
    LocationRecord *rec = site ? site->Record() : nullptr;
    if (!rec)
        return;
    for (int e = 0; e < qMin(entries, int(rec->NotifyInfo.size())); ++e)
        rec->NotifyInfo[size_t(e)] = QStringLiteral("%1\b%2\b%3").arg(e % 20).arg(28800).arg(events[e % 20]);
}

// The site writes an entry into its software log every minute and deletes archives older than 30
// days after each.
void setSiteLogEveryMinute(const QString &key)
{
    SiteState *site = ProgramSiteTable().siteByKey(key);
    if (!site)
        return;
    site->Record()->Logging.LogInt = 1;
    site->Record()->Logging.LogDelInt = 30;
    if (SiteLogSchedule *log = SitePartOf<SiteLogSchedule>(site))
        log->SetLoggingParams(true, 1);
}

// A master list of 20 recipients, and a mail server that is never reached.
void fillMasterList()
{
    Options().EmailSettings().SMTPServer = QStringLiteral("127.0.0.1");
    Options().EmailSettings().SMTPPort = 9;
    for (int n = 0; n < 20; ++n)
        Options().EmailSettings().Emails[size_t(n)] =
            QStringLiteral("operator%1@example.org\bOperator %1\bAlways").arg(n);
}

// How many threads a process runs.
double threadCount(qint64 pid)
{
    return double(ProcessFigures::of(pid).threads);
}

// Each notification pass is timed: the pass's own timer runs it through this instead.
void timePasses(Samples &passes)
{
    QObject::connect(SiteEvents::instance(), &SiteEvents::siteLoaded, qApp, [&passes](SiteState *site) {
        NotificationPass *pass = NotificationPass::of(site);
        WinTimer *timer = pass ? pass->tmrProcessEmails() : nullptr;
        if (!timer)
            return;
        QObject::disconnect(timer, &WinTimer::timeout, pass, nullptr);
        QObject::connect(timer, &WinTimer::timeout, pass,
                         [&passes, pass] { timed(passes, [pass] { pass->tmrProcessEmails_Timer(); }); });
    });
}

// The passes' time as a share of one core over the window.
double passShare(const Samples &passes, int seconds)
{
    double ms = 0;
    for (double one : passes.ms)
        ms += one;
    return 100.0 * ms / (double(seconds) * 1000);
}

int runProgram(const RunConfig &cfg)
{
    Samples ticks, renders;
    static CompletionTimer completions;
    completions.values = &renders;
    SetRequestCompletionWatch(&completions);

    Program program;
    if (!startProgram(cfg, ticks, program))
        return 1;
    auto *probe = new PostedEventProbe(qApp);
    Samples passes;
    timePasses(passes);
    fillMasterList();
    const auto keyOf = [&cfg](int i) { return QStringLiteral("127.0.0.1:%1").arg(cfg.ports[i]); };
    const auto loggedIn = [&] {
        int n = 0;
        for (int i = 0; i < cfg.ports.size(); ++i)
            if (const SiteState *s = ProgramSiteTable().siteByKey(keyOf(i)); s && s->accLevel() > 0)
                ++n;
        return n;
    };

    // The first site starts the request server and logs in: what one site costs is measured from there.
    CreateLocation(QStringLiteral("127.0.0.1"), QString::number(cfg.ports[0]), QStringLiteral("admin"));
    fillNotifications(keyOf(0), cfg.entries);
    if (cfg.logEveryMinute)
        setSiteLogEveryMinute(keyOf(0));
    QElapsedTimer wait;
    wait.start();
    while (loggedIn() < 1 && wait.elapsed() < 30000)
        runFor(100);
    runFor(1000);
    const qint64 server = RequestServerProcessId();
    const long base = rssKb(0), serverBase = rssKb(server);

    for (int i = 1; i < cfg.ports.size(); ++i) {
        CreateLocation(QStringLiteral("127.0.0.1"), QString::number(cfg.ports[i]), QStringLiteral("admin"));
        fillNotifications(keyOf(i), cfg.entries);
        if (cfg.logEveryMinute)
            setSiteLogEveryMinute(keyOf(i));
    }
    // The log-in round: every site's first visit.
    Window login;
    login.start(server);
    runFor(cfg.roundMs());
    login.stop(server);
    runFor(qMax<qint64>(0, cfg.warmupRounds - 1) * cfg.roundMs());

    ticks.clear();
    renders.clear();
    probe->waits.clear();
    passes.clear();
    completions.empty = 0;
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
    r[QStringLiteral("server_threads")] = threadCount(server);
    r[QStringLiteral("cpu_pct")] = steady.cpuPct;
    r[QStringLiteral("server_cpu_pct")] = steady.serverCpuPct;
    r[QStringLiteral("login_cpu_pct")] = login.cpuPct;
    r[QStringLiteral("login_server_cpu_pct")] = login.serverCpuPct;
    r[QStringLiteral("logged_in")] = loggedIn();
    r[QStringLiteral("empty_answers")] = completions.empty;
    addTimes(r, QStringLiteral("tick"), ticks);
    addTimes(r, QStringLiteral("render"), renders);
    addTimes(r, QStringLiteral("post"), probe->waits);
    addTimes(r, QStringLiteral("pass"), passes);
    r[QStringLiteral("pass_pct")] = passShare(passes, cfg.seconds);
    printResult(r);
    // The server ends with its input; nothing else needs tidying for a measurement.
    EndRequestServer(2000);
    std::fflush(stdout);
    ::_exit(0);
}

// --- The driver -------------------------------------------------------------------------------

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
    p.setProcessEnvironment(ThrowawayEnvironment(home + QLatin1Char('/') + role));
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments({QStringLiteral("--role"), role, QStringLiteral("--ports"), portsFile,
                    QStringLiteral("--seconds"), QString::number(cfg.seconds), QStringLiteral("--interval"),
                    QString::number(cfg.interval), QStringLiteral("--warmup-rounds"),
                    QString::number(cfg.warmupRounds), QStringLiteral("--entries"),
                    QString::number(cfg.entries), QStringLiteral("--probe"),
                    cfg.probe ? QStringLiteral("1") : QStringLiteral("0")});
    if (cfg.logEveryMinute)
        p.setArguments(p.arguments() << QStringLiteral("--log-every-minute"));
    p.start();
    return p.waitForStarted(10000);
}

QString fmt(double v, int decimals = 2)
{
    return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', decimals);
}

void reportLine(const char *label, const QString &program, const QString &poller, const QString &target = {})
{
    std::printf("  %-40s %-28s %-14s %s\n", label, qPrintable(program), qPrintable(poller),
                qPrintable(target));
}

QString mark(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

// The targets at a site count: CPU and memory ratios to the poller.
struct Targets
{
    double cpu = 0, memory = 0;
};
Targets targetsFor(int n)
{
    if (n >= 3000)
        return {1.5, 2.0};
    if (n >= 1000)
        return {1.3, 1.6};
    return {};
}

// The report's timings: the poll tick, the page, the posted events and the notification pass.
void reportTimes(int n, const Result &prog, const Result &poll, const Result &bare, bool targets)
{
    const auto v = [](const Result &r, const char *key) { return r.value(QString::fromLatin1(key), -1); };
    const auto target = [targets](const QString &text, bool met) {
        return targets ? text + QStringLiteral(": ") + mark(met) : QString();
    };
    reportLine("poll tick ms, median / worst",
               fmt(v(prog, "tick_median_ms"), 3) + QStringLiteral(" / ") + fmt(v(prog, "tick_worst_ms")),
               fmt(v(poll, "tick_median_ms"), 3) + QStringLiteral(" / ") + fmt(v(poll, "tick_worst_ms")),
               target(QStringLiteral("< 0.1 / < 16"),
                      v(prog, "tick_median_ms") < 0.1 && v(prog, "tick_worst_ms") < 16));
    reportLine("values page render ms, median / worst",
               fmt(v(prog, "render_median_ms"), 3) + QStringLiteral(" / ") + fmt(v(prog, "render_worst_ms")),
               fmt(v(poll, "render_median_ms"), 3) + QStringLiteral(" / ") + fmt(v(poll, "render_worst_ms")));
    reportLine("posted-event wait ms, worst", fmt(v(prog, "post_worst_ms")), fmt(v(poll, "post_worst_ms")),
               target(QStringLiteral("< 16"), v(prog, "post_worst_ms") < 16));
    reportLine("notification pass, % of one core", fmt(v(prog, "pass_pct"), 3), QString(),
               n >= 3000 ? QStringLiteral("< 3: ") + mark(v(prog, "pass_pct") < 3) : QString());
    reportLine("notification pass ms, median / worst (count)",
               fmt(v(prog, "pass_median_ms"), 3) + QStringLiteral(" / ") + fmt(v(prog, "pass_worst_ms"), 3) +
                   QStringLiteral(" (") + fmt(v(prog, "pass_count"), 0) + QStringLiteral(")"),
               QString());
    reportLine("ticks / pages in the window",
               fmt(v(prog, "tick_count"), 0) + QStringLiteral(" / ") + fmt(v(prog, "render_count"), 0),
               fmt(v(poll, "tick_count"), 0) + QStringLiteral(" / ") + fmt(v(poll, "answers"), 0) +
                   QStringLiteral(" (bare ") + fmt(v(bare, "answers"), 0) + QStringLiteral(")"));
    reportLine("logged in / empty answers",
               fmt(v(prog, "logged_in"), 0) + QStringLiteral(" / ") + fmt(v(prog, "empty_answers"), 0),
               QStringLiteral("- / ") + fmt(v(poll, "empty_answers"), 0));
}

void report(int n, const RunConfig &cfg, const Result &prog, const Result &poll, const Result &bare,
            const QString &loadBefore)
{
    const auto v = [](const Result &r, const char *key) { return r.value(QString::fromLatin1(key), -1); };
    const double sitesAdded = qMax(1.0, v(prog, "sites") - 1);
    const double progPerSite = (v(prog, "rss_kb") - v(prog, "rss_base_kb")) / sitesAdded;
    const double serverPerSite = (v(prog, "server_rss_kb") - v(prog, "server_rss_base_kb")) / sitesAdded;
    const double pollPerSite = (v(poll, "rss_kb") - v(poll, "rss_base_kb")) / qMax(1.0, v(poll, "sites") - 1);
    const double progCpu = v(prog, "cpu_pct") + v(prog, "server_cpu_pct");
    const double pollCpu = v(poll, "cpu_pct");
    const double bareCpu = v(bare, "cpu_pct");
    const double probeCpu = pollCpu - bareCpu;
    const double cpuRatio = progCpu / pollCpu;
    // The probe's cost taken off both sides: what the program costs against a poller nobody watches.
    const double cpuRatioBare = (progCpu - probeCpu) / bareCpu;
    const double progMem = v(prog, "rss_kb") + v(prog, "server_rss_kb");
    const double memRatio = progMem / v(poll, "rss_kb");
    const double memRatioBare = progMem / v(bare, "rss_kb");
    const Targets t = targetsFor(n);
    const bool targets = t.cpu > 0;
    const auto target = [targets](const QString &text, bool met) {
        return targets ? text + QStringLiteral(": ") + mark(met) : QString();
    };

    std::printf(
        "\nN = %d sites, ScanInterval %d ms, %d notification entries per site%s: steady window %d s after "
        "%d round(s) of %.0f s; load average %s before, %s after\n",
        n, cfg.interval, cfg.entries,
        cfg.logEveryMinute ? ", a software-log entry per site every minute" : "", cfg.seconds,
        cfg.warmupRounds, double(cfg.roundMs()) / 1000, qPrintable(loadBefore), qPrintable(loadAverage()));
    reportLine("", QStringLiteral("QarnMulti"), QStringLiteral("plain poller"),
               targets ? QStringLiteral("target") : QString());
    reportLine("resident total, MB",
               fmt(v(prog, "rss_kb") / 1024, 1) + QStringLiteral(" + server ") +
                   fmt(v(prog, "server_rss_kb") / 1024, 1),
               fmt(v(poll, "rss_kb") / 1024, 1) + QStringLiteral(" (bare ") +
                   fmt(v(bare, "rss_kb") / 1024, 1) + QStringLiteral(")"));
    reportLine("memory ratio (program + server) / poller",
               fmt(memRatio) + QStringLiteral(" (bare ") + fmt(memRatioBare) + QStringLiteral(")"), QString(),
               target(QStringLiteral("<= ") + fmt(t.memory, 1) + QStringLiteral("x"), memRatio <= t.memory));
    reportLine("resident per site, KB (program)", fmt(progPerSite, 1), fmt(pollPerSite, 1));
    reportLine("resident per site, KB (server)",
               fmt(serverPerSite, 1) + QStringLiteral(" (") + fmt(v(prog, "server_threads"), 0) +
                   QStringLiteral(" threads)"),
               QString(), n >= 3000 ? QStringLiteral("< 8: ") + mark(serverPerSite < 8) : QString());
    reportLine("CPU %, steady (program + server)",
               fmt(v(prog, "cpu_pct")) + QStringLiteral(" + ") + fmt(v(prog, "server_cpu_pct")) +
                   QStringLiteral(" = ") + fmt(progCpu),
               fmt(pollCpu) + QStringLiteral(" (bare ") + fmt(bareCpu) + QStringLiteral(")"));
    reportLine("CPU %, the harness's probe (poller - bare)", QString(), fmt(probeCpu));
    reportLine("CPU ratio to the poller, probe on both", fmt(cpuRatio), QString(),
               target(QStringLiteral("<= ") + fmt(t.cpu, 1) + QStringLiteral("x"), cpuRatio <= t.cpu));
    reportLine("CPU ratio, probe cost taken off both", fmt(cpuRatioBare), QString(),
               target(QStringLiteral("<= ") + fmt(t.cpu, 1) + QStringLiteral("x"), cpuRatioBare <= t.cpu));
    reportLine("CPU %, log-in round",
               fmt(v(prog, "login_cpu_pct")) + QStringLiteral(" + ") + fmt(v(prog, "login_server_cpu_pct")),
               QString());
    reportTimes(n, prog, poll, bare, targets);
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
        RunConfig bareCfg = cfg;
        bareCfg.probe = false;
        QProcess program, poller, bare;
        if (!startRole(program, QStringLiteral("program"), portsFile, cfg, home.path()) ||
            !startRole(poller, QStringLiteral("poller"), portsFile, cfg, home.path()) ||
            !startRole(bare, QStringLiteral("bare-poller"), portsFile, bareCfg, home.path())) {
            std::fprintf(stderr, "bench_scale: a child did not start\n");
            return 1;
        }
        const int limit =
            int(qMin<qint64>(INT_MAX, (cfg.warmupRounds + 1) * cfg.roundMs() + cfg.seconds * 1000 + 120000));
        program.waitForFinished(limit);
        poller.waitForFinished(limit);
        bare.waitForFinished(limit);
        const Result prog = parseResult(program), poll = parseResult(poller), plain = parseResult(bare);
        if (prog.isEmpty() || poll.isEmpty() || plain.isEmpty())
            std::fprintf(stderr, "bench_scale: no result from %s\n%s%s%s\n",
                         prog.isEmpty()   ? "the program"
                         : poll.isEmpty() ? "the poller"
                                          : "the bare poller",
                         program.readAllStandardError().constData(),
                         poller.readAllStandardError().constData(), bare.readAllStandardError().constData());
        units.terminate();
        units.waitForFinished(10000);
        report(n, cfg, prog, poll, plain, load);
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
    const QCommandLineOption sites(QStringList{QStringLiteral("sites"), QStringLiteral("units")},
                                   QStringLiteral("Comma-separated site (and unit) counts (100,1000)."),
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
    const QCommandLineOption entries(QStringLiteral("entries"),
                                     QStringLiteral("Notification entries per site, 0-20 (20)."),
                                     QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption probe(QStringLiteral("probe"),
                                   QStringLiteral("Internal: 0 for a poller not measured."),
                                   QStringLiteral("0|1"), QStringLiteral("1"));
    const QCommandLineOption logging(QStringLiteral("log-every-minute"),
                                     QStringLiteral("Every site writes a software-log entry every minute, "
                                                    "the pollers the same line to a file per site."));
    const QCommandLineOption role(QStringLiteral("role"),
                                  QStringLiteral("Internal: program, poller or bare-poller."),
                                  QStringLiteral("ROLE"));
    const QCommandLineOption ports(QStringLiteral("ports"), QStringLiteral("Internal: the units' ports."),
                                   QStringLiteral("FILE"));
    cl.addOptions({sites, seconds, interval, warmup, entries, logging, probe, role, ports});
    cl.process(app);

    RunConfig cfg;
    cfg.seconds = qMax(1, cl.value(seconds).toInt());
    cfg.interval = qMax(200, cl.value(interval).toInt());
    cfg.warmupRounds = qMax(1, cl.value(warmup).toInt());
    cfg.entries = qBound(0, cl.value(entries).toInt(), 20);
    cfg.probe = cl.value(probe) != QLatin1String("0");
    cfg.logEveryMinute = cl.isSet(logging);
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
