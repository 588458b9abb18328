// Benchmark of the request server on loopback against the test HTTP peer (not a test).
//  (a) one page download through the proxy and QarnThreadCOM, against the same GET made in process:
//      by the same request object (clsMain on its own thread, without the link) and by the bare
//      HTTP client; many runs, alternating;
//  (b) 1, 100, 1000 and 3000 request objects each doing one GET at once: total time and the
//      server's resident memory per object;
//  (c) 1000 request objects whose peer never answers, time-out 300 ms: when the answers come.
// Usage: bench_server [runs] [--objects N,N,...] [--server PATH]
//   runs: of (a), default 400; --objects: the sizes of (b); --server: another QarnThreadCOM to
//   measure (an earlier build, for a before-and-after figure).
#include "HttpFixture.h"
#include "HttpGet.h"
#include "RequestLink.h"
#include "RequestObject.h"
#include "clsMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include <sys/resource.h>

namespace {

const QString Host = QStringLiteral("127.0.0.1");

// A values page of a unit: 53 lines ended by CR LF.
QByteArray valuesPage()
{
    QByteArray page = "vardata\r\n";
    for (int i = 1; i <= 52; ++i)
        page += QByteArray::number(i % 7 == 0 ? 64 : i % 2) + "\r\n";
    return page;
}

// A field of /proc/<pid>/status ("VmRSS" and "VmHWM" in KiB, "Threads").
qint64 statusField(qint64 pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const qsizetype len = qsizetype(std::strlen(field));
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field) && line.size() > len && line[len] == ':')
            return line.mid(len + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void pump(const std::function<bool()> &until, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!until() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double median(const std::vector<double> &v)
{
    return percentile(v, 0.5);
}

double mean(const std::vector<double> &v)
{
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Ends the running server and waits until the link has noticed, so the next object starts a fresh one.
void stopServer()
{
    const qint64 pid = RequestServerProcessId();
    if (pid > 0) {
        ::kill(pid_t(pid), SIGTERM);
        pump([] { return RequestServerProcessId() == 0; }, 5000);
    }
}

// Waits until the server has stopped growing (its threads and memory unchanged for half a second)
// and returns how long that took, less the half second.
double settle(qint64 pid)
{
    QElapsedTimer t;
    t.start();
    QElapsedTimer still;
    still.start();
    qint64 threads = -1, rss = -1;
    while (still.elapsed() < 500 && t.elapsed() < 120000) {
        pump([] { return false; }, 50);
        const qint64 nowThreads = statusField(pid, "Threads"), nowRss = statusField(pid, "VmRSS");
        if (nowThreads != threads || nowRss != rss) {
            threads = nowThreads;
            rss = nowRss;
            still.start();
        }
    }
    return std::max(0.0, msSince(t) - 500);
}

std::unique_ptr<RequestObject> makeObject(const std::function<void(const QString &raw)> &done)
{
    std::unique_ptr<RequestObject> o(CreateRequestObject(nullptr));
    QObject::connect(o.get(), &RequestObject::DownloadComplete, o.get(),
                     [done](const QString &, qint32, const QString &, const QString &raw) { done(raw); });
    return o;
}

// The times of the three ways to download the page, and their ratios.
void reportRatio(const std::vector<double> &a, const std::vector<double> &b, const std::vector<double> &c,
                 int wrong)
{
    std::printf("    proxy + link + QarnThreadCOM     : median %.3f ms, mean %.3f ms, 90%% %.3f ms\n",
                median(a), mean(a), percentile(a, 0.9));
    std::printf("    same request object in process   : median %.3f ms, mean %.3f ms, 90%% %.3f ms\n",
                median(b), mean(b), percentile(b, 0.9));
    std::printf("    bare HTTP client in process      : median %.3f ms, mean %.3f ms, 90%% %.3f ms\n",
                median(c), mean(c), percentile(c, 0.9));
    std::printf("    ratio to the request object in process : %.2f (medians), %.2f (means)   target <= 1.5\n",
                median(a) / median(b), mean(a) / mean(b));
    std::printf("    ratio to the bare HTTP client          : %.2f (medians), %.2f (means)   target <= 1.5\n",
                median(a) / median(c), mean(a) / mean(c));
    if (wrong)
        std::printf("    WRONG ANSWERS: %d\n", wrong);
}

void downloadRatio(HttpFixture &fixture, int runs)
{
    const QString page = QString::fromLatin1(valuesPage());
    std::printf("(a) one page download (%d bytes), %d runs of each kind, alternating\n", int(page.size()),
                runs);

    int viaLink = 0;
    QString lastViaLink;
    auto proxy = makeObject([&](const QString &raw) {
        ++viaLink;
        lastViaLink = raw;
    });

    // The same request object in this process, on a thread of its own, its events queued to here.
    QThread objectThread;
    auto *object = new clsMain;
    object->moveToThread(&objectThread);
    QObject::connect(&objectThread, &QThread::finished, object, &QObject::deleteLater);
    int inProcess = 0;
    QByteArray lastInProcess;
    QObject receiver;
    QObject::connect(
        object, &clsMain::DownloadComplete, &receiver,
        [&](const QString &, qint32, const QString &, const QByteArray &raw, quint32) {
            ++inProcess;
            lastInProcess = raw;
        },
        Qt::QueuedConnection);
    objectThread.start();

    HttpGet direct;
    bool directDone = false;
    QObject::connect(&direct, &HttpGet::finished, &direct, [&] { directDone = true; });

    std::vector<double> a, b, c;
    int wrong = 0;
    QElapsedTimer t;
    for (int i = -20; i < runs; ++i) { // 20 rounds to warm up
        int before = viaLink;
        t.start();
        proxy->HTTPReq_DOWNLOAD(Host, fixture.port(), QStringLiteral("vardata.htm"), 5000);
        pump([&] { return viaLink > before; }, 10000);
        const double ta = msSince(t);
        wrong += lastViaLink != page;

        before = inProcess;
        t.start();
        QMetaObject::invokeMethod(object, [&] {
            object->HTTPReq_DOWNLOAD(Host, fixture.port(), QStringLiteral("vardata.htm"), 5000);
        });
        pump([&] { return inProcess > before; }, 10000);
        const double tb = msSince(t);
        wrong += lastInProcess != valuesPage();

        directDone = false;
        t.start();
        direct.get(Host, fixture.port(), QStringLiteral("/vardata.htm&timestamp=20240101000000"));
        pump([&] { return directDone; }, 10000);
        const double tc = msSince(t);
        wrong += direct.body() != valuesPage();

        if (i >= 0) {
            a.push_back(ta);
            b.push_back(tb);
            c.push_back(tc);
        }
    }
    objectThread.quit();
    objectThread.wait();

    reportRatio(a, b, c, wrong);
}

void manyObjects(HttpFixture &fixture, int n)
{
    stopServer();
    std::vector<std::unique_ptr<RequestObject>> objects;
    int completions = 0, wrong = 0;
    QElapsedTimer t;
    std::vector<double> doneAt;
    const QString page = QString::fromLatin1(valuesPage());
    auto add = [&] {
        objects.push_back(makeObject([&](const QString &raw) {
            ++completions;
            doneAt.push_back(msSince(t));
            wrong += raw != page;
        }));
    };
    add(); // starts a fresh server
    pump([] { return false; }, 300);
    const qint64 pid = RequestServerProcessId();
    const qint64 idleKiB = statusField(pid, "VmRSS");

    // The objects exist before they are used, as the sites of a workspace do: wait until the
    // server has made them all.
    t.start();
    for (int i = 1; i < n; ++i)
        add();
    const double created = settle(pid);
    const qint64 madeKiB = statusField(pid, "VmRSS");

    // The first GET of fresh objects (each thread sets up its connection machinery), then another.
    for (int round = 1; round <= 2; ++round) {
        completions = 0;
        doneAt.clear();
        t.start();
        for (auto &o : objects)
            o->HTTPReq_DOWNLOAD(Host, fixture.port(), QStringLiteral("vardata.htm"), 30000);
        pump([&] { return completions == n; }, 60000);
        std::printf("  %4d objects, %s GET each at once: all answered after %7.1f ms (median %.1f ms), %d "
                    "answered, %d wrong\n",
                    n, round == 1 ? "first " : "second", msSince(t), median(doneAt), completions, wrong);
        pump([] { return false; }, 100);
    }
    const qint64 rssKiB = statusField(pid, "VmRSS");
    std::printf("                server: objects made in %.1f ms; %lld threads\n", created,
                statusField(pid, "Threads"));
    std::printf("                server VmRSS %lld KiB (peak %lld KiB; idle with one object %lld KiB; with "
                "all objects made, before their first GET, %lld KiB: %.1f KiB per object)\n",
                rssKiB, statusField(pid, "VmHWM"), idleKiB, madeKiB,
                n > 1 ? double(madeKiB - idleKiB) / (n - 1) : 0.0);
    std::printf("                per object: %.1f KiB of the whole VmRSS, %.1f KiB above the idle server   "
                "target < 8 KiB at 3000\n",
                double(rssKiB) / n, n > 1 ? double(rssKiB - idleKiB) / (n - 1) : 0.0);
    // A server gives memory that its exchanges left free back within a few seconds of quiet.
    pump([] { return false; }, 12000);
    const qint64 quietKiB = statusField(pid, "VmRSS");
    std::printf(
        "                12 s later: VmRSS %lld KiB, %.1f KiB per object of the whole, %.1f KiB above the "
        "idle server\n",
        quietKiB, double(quietKiB) / n, n > 1 ? double(quietKiB - idleKiB) / (n - 1) : 0.0);
}

void timeOuts(HttpFixture &fixture, int n)
{
    stopServer();
    fixture.setAnswer({HttpFixture::Mode::Never});
    std::vector<std::unique_ptr<RequestObject>> objects;
    std::vector<double> at;
    int nonEmpty = 0;
    QElapsedTimer t;
    for (int i = 0; i < n; ++i)
        objects.push_back(makeObject([&](const QString &raw) {
            at.push_back(msSince(t));
            nonEmpty += !raw.isEmpty();
        }));
    pump([] { return false; }, 300);
    settle(RequestServerProcessId());
    t.start();
    for (auto &o : objects)
        o->HTTPReq_DOWNLOAD(Host, fixture.port(), QStringLiteral("vardata.htm"), 300);
    pump([&] { return int(at.size()) == n; }, 60000);
    std::printf("(c) %d objects, peer never answers, time-out 300 ms: empty answers after %.1f ms (first), "
                "%.1f (median), %.1f (last); %d not empty\n",
                n, percentile(at, 0), median(at), percentile(at, 1), nonEmpty);
    fixture.setAnswer(HttpFixture::normal(valuesPage()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    SetRequestServerFailureReporter([](const QString &) {}); // the benchmark ends servers itself

    int runs = 400;
    QList<int> sizes = {1, 100, 1000, 3000};
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--objects") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &n : args[++i].split(u','))
                sizes.append(std::max(1, n.toInt()));
        } else if (args[i] == QLatin1String("--server") && i + 1 < args.size()) {
            SetRequestServerPath(args[++i]);
        } else {
            runs = std::max(1, args[i].toInt());
        }
    }
    HttpFixture fixture;
    if (!fixture.listen(4096)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    fixture.setAnswer(HttpFixture::normal(valuesPage()));

    downloadRatio(fixture, runs);
    std::printf("(b) many request objects at once (server %s)\n", qPrintable(RequestServerPath()));
    for (int n : std::as_const(sizes))
        manyObjects(fixture, n);
    timeOuts(fixture, 1000);
    stopServer();
    return 0;
}
