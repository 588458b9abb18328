// An alarm storm: N sites (1000 by default) with 20 notification entries each, all for "Lower ON
// (CH1)" without delay, each to its own recipient of the master list. The sites are connected as
// the program connects them (their notification timers start together, as after a workspace load)
// and shown as a unit shows them; after every site has run a pass, one plant-wide event raises the
// alarm on every site at once. The program's own mail client sends the e-mails to a real SMTP
// server (aiosmtpd, started on a free 127.0.0.1 port); each fired entry also takes its entry in
// the site's software log.
//
// Measured: the longest stall of the UI thread from the event until every site has run its pass
// (a 1 ms timer on the UI thread: its longest gap; target below 50 ms) and while the mail drains,
// the time from the event until every e-mail is at the server (target: 1000 e-mails within 60 s),
// and the count at the server (nothing lost, nothing twice); and how often the sites' timers wake
// the UI thread before the event.
//
// Usage: bench_alarmstorm [--sites N] [--entries M] [--limit SECONDS] [--archive-days D]
// --limit ends the wait for the mail (default 900 s) and reports what arrived by then.
// --archive-days fills the folder of the sites' logs first with D daily archives per site (none by
// default), named and dated as the log's daily delivery leaves them: the archive of day d (1 to D
// days ago) is named for midnight of that day and was last written then. The sites delete archives
// older than 30 days (their LogDelInt): each entry's clean-up walks the folder, and the first one
// of each site deletes its archives from 30 days ago and before, the others stay.
// Runs headless with its own temporary per-user folders.
#include "AiosmtpdServer.h"
#include "BenchHome.h"
#include "EmailSettings.h"
#include "InstallMonitor.h"
#include "InstallNotifications.h"
#include "LogFormats.h"
#include "MailClient.h"
#include "MeterWindowState.h"
#include "ProcessFigures.h"
#include "ProgramOptions.h"
#include "RequestLink.h"
#include "RequestObject.h"
#include "SMTPMailer.h"
#include "SiteState.h"
#include "StallProbe.h"
#include "WinTimer.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modPoll.h"
#include "modSites.h"
#include "modSoftwareLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The sites of the benchmark are never polled: their request objects take nothing and answer
// nothing, so no request server is started.
class IdleRequestObject : public RequestObject
{
public:
    using RequestObject::RequestObject;
    bool HTTPReq_DOWNLOAD(const QString &, qint32, const QString &, qint32) override { return false; }
    bool HTTPReq_GET(const QString &, qint32, const QString &, const QString &, qint32) override
    {
        return false;
    }
};

// Each received message by its recipients and the site named on its first body line, counted.
QHash<QString, int> messagesBySite(const AiosmtpdServer &server)
{
    QHash<QString, int> seen;
    for (const ReceivedMail &m : server.received()) {
        const qsizetype at = m.content.indexOf("http://");
        const QByteArray site = m.content.mid(at, m.content.indexOf("\r\n", at) - at);
        ++seen[m.rcptTos.join(QLatin1Char(' ')) + QLatin1Char(' ') + QString::fromLatin1(site)];
    }
    return seen;
}

QString argValue(const QStringList &args, const QString &name, const QString &fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// A site's record: its names, every alarm monitored, the entries and the software log.
void fillRecord(LocationRecord &rec, const QString &key, int i, int entries)
{
    rec.UnitName = QStringLiteral("Station %1").arg(i);
    rec.LowerAlarm[0].Name = QStringLiteral("Level low");
    rec.AlarmMonEnabled.fill(true);
    for (ChannelInfo &c : rec.Channels)
        c.MonitorEnabled = true;
    for (int e = 0; e < entries; ++e)
        rec.NotifyInfo[size_t(e)] = QStringLiteral("%1\b0\b0").arg(e);
    LogSettings &log = rec.Logging;
    log.LogFile = DefaultLogFileName(key);
    log.LogInt = 180;
    log.LogDelInt = 30;
    log.LogSizeLimit = 10240;
}

// Fills the folder of a log with its daily archives of the last `days` days: the archive of day d
// is named for midnight of that day and was last written then. Empty: the clean-up reads only the
// names and times. False when one could not be made.
bool fillArchives(const QString &logFile, int days)
{
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    for (int d = 1; d <= days; ++d) {
        const QDateTime at = midnight.addDays(-d);
        QFile f(ArchiveName(logFile, at));
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !f.setFileTime(at, QFileDevice::FileModificationTime))
            return false;
    }
    return true;
}

// The archives in the folder of the sites' logs.
qint64 archivesLeft()
{
    return QDir(Options().DataFolder())
        .entryList({QStringLiteral("* Archived Software Log *")}, QDir::Files)
        .size();
}

// Lets every site run a pass, then raises the alarm on every site at once and lets them run the
// pass that fires the entries; reports the longest stalls. Returns the clock started at the event.
QElapsedTimer raiseEvent(int sites, qint64 expected, StallProbe &probe, AiosmtpdServer &server)
{
    const quint64 wakeupsBefore = WinTimer::scheduleWakeups();
    runFor(10500);
    const double idleStall = probe.restart();
    const double idleRan = probe.ranMs;
    // The sites' timers (a pass every 10 s, a log minute, a queue watchdog each) share wake-ups.
    std::printf("timer wake-ups of the UI thread before the event: %.1f per second for %d sites\n",
                double(WinTimer::scheduleWakeups() - wakeupsBefore) / 10.5, sites);
    for (const QPointer<SiteState> &site : ProgramSiteTable().sites())
        site->Record()->LowerAlarm[0].Active = true;
    QElapsedTimer sinceEvent;
    sinceEvent.start();
    probe.restart();
    runFor(10500);
    const double passStall = probe.restart();
    const double passRan = probe.ranMs;
    const qint64 afterPass = server.receivedCount();
    std::printf(
        "longest UI stall: %.1f ms before the event (the thread ran %.1f ms of it), %.1f ms during the "
        "pass (ran %.1f ms; target below 50 ms)\n",
        idleStall, idleRan, passStall, passRan);
    std::printf("at the server 10.5 s after the event: %lld of %lld; load average %s\n", afterPass, expected,
                qPrintable(loadAverage()));
    return sinceEvent;
}

// Waits until every e-mail is at the server and the client is idle, or the limit (s) is reached;
// reports every 30 s. Returns when all arrived (ms after the event), -1 at the limit.
qint64 drainMail(AiosmtpdServer &server, const SMTPMailer &mailer, const QElapsedTimer &sinceEvent,
                 qint64 expected, int limit)
{
    qint64 doneAt = -1;
    qint64 lastReport = 0;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 n = server.receivedCount();
        if (sinceEvent.elapsed() - lastReport >= 30000) {
            lastReport = sinceEvent.elapsed();
            std::printf("  %lld s: %lld at the server, %d queued\n", lastReport / 1000, n,
                        mailer.queueLength());
            std::fflush(stdout);
        }
        if (n >= expected && mailer.queueLength() == 0 && !mailer.isBusy()) {
            doneAt = sinceEvent.elapsed();
            QCoreApplication::exit(0);
        } else if (sinceEvent.elapsed() > qint64(limit) * 1000) {
            QCoreApplication::exit(1);
        }
    });
    watch.start();
    QCoreApplication::exec();
    watch.stop();
    return doneAt;
}

void reportDrain(qint64 atServer, const QHash<QString, int> &got, qint64 expected, qint64 elapsed, bool done,
                 int limit)
{
    int twice = 0;
    for (auto it = got.cbegin(); it != got.cend(); ++it)
        twice += it.value() > 1 ? it.value() - 1 : 0;
    if (done)
        std::printf("every e-mail at the server %.1f s after the event\n", double(elapsed) / 1000.0);
    else
        std::printf("limit of %d s reached: %lld of %lld e-mails at the server\n", limit, atServer, expected);
    std::printf("rate: %.1f e-mails per second, %.1f s per 1000 e-mails (target below 60 s)\n",
                double(atServer) * 1000.0 / double(elapsed),
                double(elapsed) / double(qMax<qint64>(1, atServer)));
    std::printf("at the server: %lld messages, %lld distinct, %d sent twice, %lld missing\n", atServer,
                qint64(got.size()), twice, expected - qint64(got.size()));
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    UseThrowawayHome(home);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sites = argValue(args, QStringLiteral("--sites"), QStringLiteral("1000")).toInt();
    const int entries =
        qBound(1, argValue(args, QStringLiteral("--entries"), QStringLiteral("20")).toInt(), 20);
    const int limit = argValue(args, QStringLiteral("--limit"), QStringLiteral("900")).toInt();
    const int archiveDays =
        qMax(0, argValue(args, QStringLiteral("--archive-days"), QStringLiteral("0")).toInt());
    const qint64 expected = qint64(sites) * entries;

    AiosmtpdServer server;
    if (!server.start(QStringLiteral("bench"), QStringLiteral("bench-pw"))) {
        std::printf("aiosmtpd did not start (package python3-aiosmtpd)\n");
        return 1;
    }

    Options().setAppTitle(MakeAppTitle());
    Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
    Options().setDataFolder(ProgramFolder() + QStringLiteral("/data"));
    QDir().mkpath(Options().DataFolder());
    SetRequestObjectFactory([](QObject *parent) { return new IdleRequestObject(parent); });
    InstallSiteLifecycle();
    InstallSiteMonitor();
    InstallNotifications();
    SMTPMailer mailer;
    SetEmailClient(&mailer);

    Options().setEmailSettings(DefaultEmailSettings());
    Options().EmailSettings().SMTPServer = QStringLiteral("127.0.0.1");
    Options().EmailSettings().SMTPPort = qint16(server.port());
    Options().EmailSettings().SendersName = QStringLiteral("Plant Desk");
    Options().EmailSettings().SendersEmail = QStringLiteral("desk@plant.test");
    Options().EmailSettings().Subject = QStringLiteral("%alarmname");
    for (int r = 0; r < 20; ++r)
        Options().EmailSettings().Emails[size_t(r)] =
            QStringLiteral("ops%1@plant.test\bOps %1\bAlways").arg(r);

    // The sites, connected one after another as a workspace load connects them.
    ProgramSiteTable().resetSites();
    QElapsedTimer setup;
    setup.start();
    for (int i = 0; i < sites; ++i) {
        SiteState *site = ProgramSiteTable().addSite(); // the placeholder first, then new sites
        const QString key = QStringLiteral("10.%1.%2.%3:80").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        LocationRecord &rec = *site->Record();
        site->setHostPortIDx(key);
        fillRecord(rec, key, i, entries);
        SetDefaultLogFormat(site, 0);
        if (!fillArchives(rec.Logging.LogFile, archiveDays)) {
            std::printf("the archives of %s could not be made\n", qPrintable(rec.Logging.LogFile));
            return 1;
        }
        ConnectLocation(AddSiteLine(site, key));
        // Shown as the unit's values page shows it: the gauges enabled.
        MeterWindowState::of(site)->Display.gaugeEnabled.fill(true);
        MeterWindowState::of(site)->Display.ledExtEnabled.fill(true);
        MeterWindowState::of(site)->Display.ledCustEnabled.fill(true);
        MeterWindowState::of(site)->Display.valuesShownSinceConnect = true;
    }
    // Nothing is polled.
    PollTimer()->setEnabled(false);
    std::printf(
        "%d sites with %d entries each and %d archives each in the log folder set up in %lld ms; SMTP "
        "server on port %u; load average %s\n",
        sites, entries, archiveDays, setup.elapsed(), server.port(), qPrintable(loadAverage()));

    // Every site runs a pass (its sweep arms the entries), then the plant-wide event.
    StallProbe probe;
    const QElapsedTimer sinceEvent = raiseEvent(sites, expected, probe, server);

    // The mail drains.
    const qint64 doneAt = drainMail(server, mailer, sinceEvent, expected, limit);
    const double drainStall = probe.restart();
    // Late messages (sent twice) would come after the count was reached.
    runFor(2000);
    const qint64 atServer = server.receivedCount();
    const QHash<QString, int> got = messagesBySite(server);
    reportDrain(atServer, got, expected, doneAt >= 0 ? doneAt : sinceEvent.elapsed(), doneAt >= 0, limit);
    std::printf("longest UI stall while the mail drained: %.1f ms (the thread ran %.1f ms of it)\n",
                drainStall, probe.ranMs);
    std::printf("archives left in the log folder: %lld; load average %s\n", archivesLeft(),
                qPrintable(loadAverage()));
    SetEmailClient(nullptr);
    server.stop();
    ProgramSiteTable().discardSites();
    return doneAt >= 0 ? 0 : 2;
}
