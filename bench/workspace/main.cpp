// Saves and loads a workspace of many sites (1000 by default) the way the program does: sites made
// by CreateLocation, each with a password, notification slots and log settings, one monitor
// window in a hundred shown; then ProcessWorkSpaceSave and ProcessWorkSpaceLoad, each timed, with the peak
// resident memory of the process during each step. Then the file reader and writer alone, on the
// saved file and on a file of as many bare new-site records.
//
// Usage: bench_workspace [sites] [rounds]
// Runs headless with its own temporary per-user folders; the request objects are idle stand-ins,
// so that the figures are those of the workspace and the windows, not of the request server.
#include "Base64.h"
#include "BenchHome.h"
#include "EmailSettings.h"
#include "GuiServices.h"
#include "InstallMonitor.h"
#include "MeterWindows.h"
#include "ProgramOptions.h"
#include "RequestLink.h"
#include "RequestObject.h"
#include "WorkspaceFormat.h"
#include "WorkspaceRecords.h"
#include "WorkspaceSession.h"
#include "frmMain.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modSites.h"
#include "modWorkspace.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

class IdleRequestObject : public RequestObject
{
public:
    using RequestObject::RequestObject;
    bool HTTPReq_DOWNLOAD(const QString &, qint32, const QString &, qint32) override { return true; }
    bool HTTPReq_GET(const QString &, qint32, const QString &, const QString &, qint32) override
    {
        return true;
    }
};

// Resident memory of the process in KB: "VmRSS" now or "VmHWM", the peak since the last reset.
long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak measurement from the memory in use now.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Step
{
    double ms;
    double cpu;
    long rssBeforeKb;
    long peakKb;
};

template <typename F> Step measure(F &&run)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const long before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    const double cpu0 = cpuMs();
    t.start();
    const bool ok = run();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = cpuMs() - cpu0;
    const long peak = statusKb("VmHWM:");
    if (!ok)
        std::fprintf(stderr, "step failed\n");
    return {ms, cpu, before, peak};
}

void buildSites(int count)
{
    const QChar B(8);
    for (int i = 0; i < count; ++i) {
        const QString host = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
        CreateLocation(host, QStringLiteral("80"), QStringLiteral("password %1").arg(i));
        SiteState *site = ProgramSiteTable().siteByKey(host + QStringLiteral(":80"));
        LocationRecord *rec = site->Record();
        for (int n = 0; n < 5; ++n)
            rec->NotifyInfo[size_t(n)] =
                QString::number(n) + B + QString::number(30 * n) + B + QString::number(i % 33);
        rec->Logging.LogFormat = {
            QStringLiteral("<html><head><title>%sitename</title></head><body><table>"),
            QStringLiteral("<tr><td>%timestamp</td><td>%mtrval1</td><td>%mtrval2</td>"
                           "<td>%mtrval3</td><td>%mtrval4</td><td>%relaystates</td></tr>")};
        if (i % 100 == 0)
            ShowMeterWindow(site);
        if (i % 3 == 0)
            DisconnectLocation(FindSiteLine(host + QStringLiteral(":80")));
    }
    Options().setEmailSettings(DefaultEmailSettings());
    for (int n = 0; n < 20; ++n)
        Options().EmailSettings().Emails[size_t(n)] = QStringLiteral("operator%1@example.org").arg(n) + B +
                                                      QStringLiteral("Operator %1").arg(n) + B + "Always";
    Options().EmailSettings().SMTPServer = QStringLiteral("smtp.example.org");
    Options().EmailSettings().ReqAuth = true;
    Options().EmailSettings().AuthUN = Base64Encode(QStringLiteral("operator"));
    Options().EmailSettings().AuthPW = Base64Encode(QStringLiteral("mail password"));
}

// Reads a file of `sites` sites whose stored passwords this user cannot unprotect (written under
// another user's key) and lists them as the load reports them; the best of three, in ms.
double readUnreadable(int sites)
{
    const QString foreign = QLatin1String(SecretMarker) + Base64Encode(QString(40, QLatin1Char('x')));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    for (int i = 0; i < sites; ++i) {
        WriteBinString(buf, QStringLiteral("[NEWHOST]10.%1.%2.1:80").arg(i / 250 % 250).arg(i % 250));
        WriteBinString(buf, QStringLiteral("[HOST.ACCPW]") + foreign);
    }
    double best = 1e12;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        const WorkspaceData data = ParseWorkspace(buf.data());
        const qsizetype reported = UnreadableSecrets(data).size();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        if (reported != sites)
            std::fprintf(stderr, "unreadable secrets: %lld of %d reported\n", qlonglong(reported), sites);
    }
    return best;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The file reader alone on a file's bytes, as a load reads them before it builds anything (the
// checks, the count of sites, every record, the records of unknown kinds), then the writer on what
// was read; the best of three, in ms each.
void readAndWrite(const char *what, const QByteArray &bytes)
{
    double read = 1e12;
    double write = 1e12;
    qsizetype sites = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        const bool ok = LooksLikeWorkspace(bytes) && !FindWorkspaceDamage(bytes);
        sites = CountWorkspaceSites(bytes);
        const WorkspaceData data = ParseWorkspace(bytes);
        const qsizetype unknown = FindUnknownRecords(bytes).count;
        read = std::min(read, double(t.nsecsElapsed()) / 1e6);
        t.start();
        const BuiltWorkspace built = BuildWorkspaceBytes(data);
        write = std::min(write, double(t.nsecsElapsed()) / 1e6);
        if (!ok || unknown != 0 || qsizetype(data.sites.size()) != sites || built.bytes.isEmpty())
            std::fprintf(stderr, "%s: not read as a whole workspace\n", what);
    }
    std::printf("file reader, %s (%lld bytes, %lld sites): read %.1f ms, written again %.1f ms\n", what,
                qlonglong(bytes.size()), qlonglong(sites), read, write);
}

// A file of nothing but new-site records (the shape of the largest fuzz seed).
QByteArray bareSites(int sites)
{
    QByteArray bytes;
    for (int i = 0; i < sites; ++i)
        AppendBinRecord(bytes, u"[NEWHOST]", QStringLiteral("unit%1:80").arg(i));
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    UseThrowawayHome(home);
    QApplication app(argc, argv);
    const int sites = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;

    SetRequestObjectFactory([](QObject *parent) { return new IdleRequestObject(parent); });
    InstallGuiServices();
    InstallSiteLifecycle();
    InstallSiteMonitor();
    InstallMeterWindows();
    Options().setAppTitle(MakeAppTitle());
    Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
    Options().setDataFolder(ProgramFolder() + QStringLiteral("/data"));
    QDir().mkpath(Options().DataFolder());
    ProgramSiteTable().resetSites();
    auto *main = new frmMain();
    SetProgramMainWindow(main); // a save reads its rectangle, as in the program
    if (qEnvironmentVariableIsEmpty("BENCH_HIDDEN"))
        main->show();

    const long startKb = statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    buildSites(sites);
    std::printf("%d sites built in %.0f ms; resident memory %ld KB -> %ld KB\n", sites,
                double(t.nsecsElapsed()) / 1e6, startKb, statusKb("VmRSS:"));

    SetWorkspaceFile(home.filePath("bench.qvw"));
    QFile(WorkspaceFile()).open(QIODevice::WriteOnly); // an empty new file, as Save As leaves it

    std::vector<double> saveMs, loadMs, saveCpu, loadCpu;
    long savePeak = 0, loadPeak = 0, saveGrowth = 0, loadGrowth = 0;
    for (int r = 0; r < rounds; ++r) {
        const Step save = measure([] { return ProcessWorkSpaceSave(); });
        // The windows the load replaced are deleted as part of it.
        const Step load = measure([] {
            const bool ok = ProcessWorkSpaceLoad();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ok;
        });
        saveMs.push_back(save.ms);
        loadMs.push_back(load.ms);
        saveCpu.push_back(save.cpu);
        loadCpu.push_back(load.cpu);
        savePeak = std::max(savePeak, save.peakKb);
        loadPeak = std::max(loadPeak, load.peakKb);
        saveGrowth = std::max(saveGrowth, save.peakKb - save.rssBeforeKb);
        loadGrowth = std::max(loadGrowth, load.peakKb - load.rssBeforeKb);
        std::printf("round %d: save %.1f ms (cpu %.1f), load %.1f ms (cpu %.1f)\n", r + 1, save.ms, save.cpu,
                    load.ms, load.cpu);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("file %lld bytes, %lld sites after the last load\n", QFileInfo(WorkspaceFile()).size(),
                qlonglong(ProgramSiteTable().siteCount()));
    std::printf("save: median %.1f ms (cpu %.1f ms), worst %.1f ms; peak resident %ld KB (%ld KB above the "
                "start of the step)\n",
                median(saveMs), median(saveCpu), *std::max_element(saveMs.begin(), saveMs.end()), savePeak,
                saveGrowth);
    std::printf("load: median %.1f ms (cpu %.1f ms), worst %.1f ms; peak resident %ld KB (%ld KB above the "
                "start of the step)\n",
                median(loadMs), median(loadCpu), *std::max_element(loadMs.begin(), loadMs.end()), loadPeak,
                loadGrowth);

    QFile saved(WorkspaceFile());
    if (saved.open(QIODevice::ReadOnly))
        readAndWrite("the saved workspace", saved.readAll());
    readAndWrite("bare new-site records", bareSites(sites));

    // The file reader with passwords this user cannot read: its time grows with the sites alone.
    const double small = readUnreadable(1000);
    const double large = readUnreadable(32000);
    std::printf("reading unreadable passwords: 1000 sites %.1f ms, 32000 sites %.1f ms (x%.0f for 32 times "
                "the sites)\n",
                small, large, large / small);

    ProgramSiteTable().discardSites();
    delete main;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ProgramSiteTable().siteCount() == 0 ? 0 : 1;
}
