// Prints a large HTML software log (6 MB by default) the way the program does: one site whose print
// schedule is due, its log cycle started by "Log Now", the desktop printer writing into a PDF file.
// Meanwhile a 1 ms timer runs on the UI thread, as the poll and queue timers do; the longest gap
// between two of its ticks is the longest time the UI thread could not run anything else (the
// target is below 100 ms). Each round prints a fresh log of the same size.
//
// Usage: bench_print [megabytes] [rounds]
// Runs headless (offscreen) with its own temporary per-user folders.
#include "BenchHome.h"
#include "EmailSettings.h"
#include "GuiServices.h"
#include "InstallMonitor.h"
#include "LogFormats.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "SoftwareLogCycle.h"
#include "StallProbe.h"
#include "modDynVars.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modSites.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Fills the site's record as a unit would, so that the log rows look like real ones.
void fillRecord(LocationRecord &r)
{
    const char *names[4] = {"Inlet pressure", "Outlet flow", "Room temp", "Noise level"};
    const char *units[4] = {"bar", "m3/h", "F", "dB"};
    for (int i = 0; i < 4; ++i) {
        r.Channels[i].Name = QString::fromLatin1(names[i]);
        r.Channels[i].Units = QString::fromLatin1(units[i]);
        r.Channels[i].ValueFormat = QStringLiteral("0.00");
        r.Channels[i].ScaledValue = 1.25f * float(i + 1);
    }
    r.LowerAlarm[1].Active = true;
    r.ExtInput[0].Name = QStringLiteral("Door");
    r.ExtInput[1].Name = QStringLiteral("Gate");
    r.CustomLED[0].Name = QStringLiteral("Service");
    r.CustomLED[1].Name = QStringLiteral("Ready");
    r.ExtInput[0].IsOn = true;
    r.CustomLED[1].IsOn = true;
    r.Relay[0].IsOn = 1;
    r.Relay[3].IsOn = 1;
}

// A log of about `bytes` bytes: the expanded header and as many expanded rows as fit.
qint64 writeLog(const QString &path, qint64 bytes)
{
    SiteState *site = ProgramSiteTable().firstSite();
    const LogSettings &log = site->Record()->Logging;
    const QByteArray header =
        ProcDynDataReplacements(site, log.LogFormat[0], DynVarTarget::LogDocument).toLatin1() + "\r\n";
    const QByteArray row =
        ProcDynDataReplacements(site, log.LogFormat[1], DynVarTarget::LogDocument).toLatin1() + "\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(header);
    qint64 written = header.size();
    while (written < bytes) {
        f.write(row);
        written += row.size();
    }
    return written;
}

// One round: a log of the given size is written, then printed and archived by the log cycle as
// "Log now" starts it; the round's figures are reported. Returns the longest UI stall (ms).
double printRound(int r, SiteState *site, const QString &pdf, qint64 bytes)
{
    const LocationRecord &rec = *site->Record();
    const qint64 size = writeLog(rec.Logging.LogFile, bytes);
    QFile::remove(pdf);
    SoftwareLogCycle::of(site)->LastPrinted = QDateTime();

    StallProbe probe;
    bool started = false;
    bool done = false;
    qint64 doneAt = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!started || done)
            return;
        const bool archived = !QFileInfo::exists(rec.Logging.LogFile);
        if (archived && !SoftwareLogCycle::of(site)->isTicking()) {
            done = true;
            doneAt = probe.clock.nsecsElapsed();
            QCoreApplication::exit(0);
        }
    });
    watch.start();
    qint64 startCallMs = 0;
    QTimer::singleShot(20, [&] {
        started = true;
        QElapsedTimer call;
        call.start();
        SoftwareLogCycle::of(site)->cmdLogNow_Click();
        startCallMs = call.elapsed();
    });
    // Ends once the log is archived and the tick has finished (or after two minutes).
    QTimer::singleShot(120000, [] { QCoreApplication::exit(1); });
    const int rc = QCoreApplication::exec();
    probe.timer.stop();
    watch.stop();
    const double stallMs = double(probe.longest) / 1e6;
    const double totalMs = double(doneAt) / 1e6 - 20;
    std::printf("round %d: log %.2f MB, printed in %.0f ms, PDF %lld KB, %lld probe ticks, longest UI stall "
                "%.1f ms at %.0f ms (the tick's start took %lld ms)%s\n",
                r + 1, double(size) / 1048576.0, totalMs, QFileInfo(pdf).size() / 1024, probe.ticks, stallMs,
                double(probe.longestAt) / 1e6 - 20, startCallMs, rc == 0 ? "" : " (did not finish)");
    if (!SoftwareLogCycle::of(site)->LastPrinted.isValid())
        std::printf("  the print was not counted\n");
    for (const QString &f :
         QDir(Options().DataFolder()).entryList({QStringLiteral("* Archived Software Log *")}, QDir::Files))
        QFile::remove(Options().DataFolder() + QLatin1Char('/') + f);
    return stallMs;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    UseThrowawayHome(home);
    QApplication app(argc, argv);
    const double megabytes = argc > 1 ? QByteArray(argv[1]).toDouble() : 6.0;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;

    InstallGuiServices();
    InstallSiteLifecycle();
    InstallSiteMonitor();
    Options().setAppTitle(MakeAppTitle());
    Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
    Options().setDataFolder(ProgramFolder() + QStringLiteral("/data"));
    QDir().mkpath(Options().DataFolder());
    const QString pdf = home.filePath("log.pdf");
    Print::setPdfOutput(pdf);

    ProgramSiteTable().resetSites();
    SiteState *site = ProgramSiteTable().addSite();
    site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
    LocationRecord &rec = *site->Record();
    fillRecord(rec);
    rec.Logging.LogFile = Options().DataFolder() + QStringLiteral("/10.0.0.5_80 Software Log.html");
    SetDefaultLogFormat(site, 2);
    rec.Logging.LogSizeLimit = 32767; // only the print schedule is due
    rec.Logging.LogAutoPrint = 1;     // every hour: due while nothing was printed yet
    SoftwareLogCycle::of(site)->LogInterval = 180;

    std::vector<double> stalls;
    for (int r = 0; r < rounds; ++r)
        stalls.push_back(printRound(r, site, pdf, qint64(megabytes * 1024 * 1024)));
    std::sort(stalls.begin(), stalls.end());
    std::printf("longest UI stall: median %.1f ms, worst %.1f ms (target below 100 ms)\n",
                stalls[stalls.size() / 2], stalls.back());
    ProgramSiteTable().discardSites();
    return 0;
}
