// The cost of a software-log entry against the folder its log lives in: N sites (3000 by default),
// each with its log in the data folder and old archives deleted after 30 days, take one entry
// each, pass after pass, as a plant logging once a minute does. It runs twice: with no archives in
// the folder, and with A archives per site beside the logs (30 by default: a month of daily
// archives, 90,000 files for 3000 sites), none old enough to go. Every entry runs its clean-up of
// old archives.
//
// Measured: the time from the first entry of a pass until every site's entry is written (the
// tick ended), and until the deletions of old archives that the entries asked for have run too;
// for the first pass (the program's first look at the folder and its archives) and for the later
// ones (their median); and the ratio of the two runs (target: within 1.2x).
//
// Usage: bench_logentry [--sites N] [--archives A] [--passes P]
// Runs headless with its own temporary per-user folders.
#include "BenchHome.h"
#include "InstallMonitor.h"
#include "LogClock.h"
#include "LogFormats.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "SoftwareLogCycle.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modSites.h"
#include "modSoftwareLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString argValue(const QStringList &args, const QString &name, const QString &fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// Sites with their logs in `folder`, old archives deleted after 30 days.
void makeSites(int sites, const QString &folder)
{
    ProgramSiteTable().resetSites();
    for (int i = 0; i < sites; ++i) {
        SiteState *site = ProgramSiteTable().addSite();
        const QString key = QStringLiteral("10.%1.%2.%3:80").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        site->setHostPortIDx(key);
        LocationRecord &rec = *site->Record();
        rec.UnitName = QStringLiteral("Station %1").arg(i);
        rec.Logging.LogFile = folder + QLatin1Char('/') +
                              QString(key).replace(QLatin1Char(':'), QLatin1Char('_')) +
                              QStringLiteral(" Software Log.html");
        rec.Logging.LogDelInt = 30;
        rec.Logging.LogSizeLimit = 10240;
        SetDefaultLogFormat(site, 2);
        SoftwareLogCycle::of(site)->LogInterval = 180;
    }
}

// A month of daily archives per site, each last written on its day (the newest a day old, the
// oldest 29 days and 23 hours): none is old enough to go.
bool makeArchives(int sites, int perSite, const QString &folder)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < sites; ++i) {
        const QString key = QStringLiteral("10.%1.%2.%3_80").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        for (int d = 1; d <= perSite; ++d) {
            const QDateTime written = now.addDays(-d).addSecs(d == 30 ? 3600 : 0);
            QFile f(folder + QLatin1Char('/') + key + QStringLiteral(" Software Log Archived Software Log ") +
                    written.toString(QStringLiteral("MMddyyyy HHmm")) + QStringLiteral(".html"));
            if (!f.open(QIODevice::WriteOnly) || f.write("<html></html>\r\n") < 0)
                return false;
            f.setFileTime(written, QFileDevice::FileModificationTime);
        }
    }
    return true;
}

struct PassFigures
{
    double entries = 0;  // ms until every tick has ended
    double cleanUps = 0; // ms until the clean-ups they asked for have run as well
};

// One pass: every site takes one entry.
PassFigures pass(const QString &folder)
{
    const QList<QPointer<SiteState>> sites = ProgramSiteTable().sites();
    QElapsedTimer clock;
    clock.start();
    for (const QPointer<SiteState> &site : sites)
        SoftwareLogCycle::of(site)->logNow(1);
    const auto busy = [&sites] {
        return std::any_of(sites.cbegin(), sites.cend(), [](const QPointer<SiteState> &s) {
            return s && SoftwareLogCycle::of(s)->isTicking();
        });
    };
    while (busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    PassFigures f;
    f.entries = double(clock.nsecsElapsed()) / 1e6;
    bool cleaned = false;
    AfterArchiveCleanUps(folder + QStringLiteral("/any"), QCoreApplication::instance(),
                         [&cleaned] { cleaned = true; });
    while (!cleaned)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    f.cleanUps = double(clock.nsecsElapsed()) / 1e6;
    return f;
}

struct RunFigures
{
    PassFigures first;
    PassFigures later; // medians of the later passes
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

RunFigures run(int sites, int archives, int passes, const QString &folder)
{
    QDir().mkpath(folder);
    QElapsedTimer setup;
    setup.start();
    if (archives > 0 && !makeArchives(sites, archives, folder)) {
        std::printf("the archives could not be made in %s\n", qPrintable(folder));
        return {};
    }
    makeSites(sites, folder);
    std::printf("%d sites, %d files beside their logs, set up in %lld ms\n", sites, sites * archives,
                setup.elapsed());
    std::fflush(stdout);
    RunFigures f;
    std::vector<double> entries;
    std::vector<double> cleanUps;
    for (int p = 0; p < passes; ++p) {
        const PassFigures ms = pass(folder);
        std::printf("  pass %d: entries written in %.1f ms (%.1f us per entry), clean-ups done at %.1f ms\n",
                    p + 1, ms.entries, ms.entries * 1000.0 / sites, ms.cleanUps);
        std::fflush(stdout);
        if (p == 0) {
            f.first = ms;
        } else {
            entries.push_back(ms.entries);
            cleanUps.push_back(ms.cleanUps);
        }
    }
    f.later = {median(entries), median(cleanUps)};
    const qint64 left = QDir(folder).entryList(QDir::Files).size();
    std::printf("  files in the folder afterwards: %lld\n", left);
    ProgramSiteTable().discardSites();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    UseThrowawayHome(home);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sites = qMax(1, argValue(args, QStringLiteral("--sites"), QStringLiteral("3000")).toInt());
    const int archives =
        qBound(1, argValue(args, QStringLiteral("--archives"), QStringLiteral("30")).toInt(), 30);
    const int passes = qMax(2, argValue(args, QStringLiteral("--passes"), QStringLiteral("4")).toInt());

    Options().setAppTitle(MakeAppTitle());
    Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
    Options().setDataFolder(ProgramFolder() + QStringLiteral("/data"));
    InstallSiteLifecycle();
    InstallSiteMonitor();

    std::printf("without archives:\n");
    const RunFigures bare = run(sites, 0, passes, ProgramFolder() + QStringLiteral("/bare"));
    std::printf("with %d archives per site:\n", archives);
    const RunFigures full = run(sites, archives, passes, ProgramFolder() + QStringLiteral("/archives"));
    const auto report = [&](const char *which, const PassFigures &b, const PassFigures &f) {
        std::printf(
            "%s, %d entries: written in %.1f ms without archives, %.1f ms with %d beside them (%.2fx); "
            "with their clean-ups %.1f ms and %.1f ms (%.2fx)\n",
            which, sites, b.entries, f.entries, sites * archives, f.entries / b.entries, b.cleanUps,
            f.cleanUps, f.cleanUps / b.cleanUps);
    };
    report("first pass", bare.first, full.first);
    report("later passes", bare.later, full.later);
    std::printf("(target: within 1.2x)\n");
    return 0;
}
