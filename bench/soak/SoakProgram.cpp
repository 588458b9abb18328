/*
 * Runs the measured program inside this process. It writes the scan interval and ForceConnect into
 * Settings.ini in the program folder, starts the program, sets up mail and makes one logging site
 * per unit. It then waits for the request server's process id before printing READY. After that it
 * lives on the event loop, answering heap, trim and report lines from standard input through
 * StdinLines. It leaves with _exit once the input closes. Each answer is one flushed line built by
 * heapLine or siteLine.
 */
#include "SoakProgram.h"

#include "Base64.h"
#include "EmailSettings.h"
#include "IniFile.h"
#include "Program.h"
#include "ProgramOptions.h"
#include "RequestLink.h"
#include "SMTPMailer.h"
#include "SiteParts.h"
#include "SiteState.h"
#include "SiteTable.h"
#include "StdinLines.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modSites.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <malloc.h>
#include <unistd.h>

namespace {

// The allocator's heaps as malloc_info describes them: the main heap, the other arenas (one per
// thread that allocated while the main one was taken), and the blocks mapped on their own.
QByteArray heapLine()
{
    // malloc_info writes XML, so it goes into a growing buffer owned by open_memstream. Text and
    // size are valid only after fclose, which is why the copy into xml comes after it and the
    // buffer is released with free.
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    if (!f)
        return "HEAP -1 -1 -1 -1 -1 -1";
    malloc_info(0, f);
    std::fclose(f);
    const QByteArray xml(text, qsizetype(size));
    std::free(text);

    // mainKb stays -1 when no heap nr="0" is found, so a missing main heap reads as unknown rather
    // than zero; the others start at zero because they are sums.
    qint64 mainKb = -1, mainFree = 0, arenas = 0, arenasKb = 0, arenasFree = 0, mmapKb = 0;
    // The patterns are static, so each is compiled once. The lazy (.*?) with DotMatchesEverything
    // makes each match stop at its own </heap> and lets it span the XML's line breaks.
    static const QRegularExpression heap(QStringLiteral("<heap nr=\"(\\d+)\">(.*?)</heap>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression current(QStringLiteral("<system type=\"current\" size=\"(\\d+)\"/>"));
    static const QRegularExpression freeBlocks(
        QStringLiteral("<total type=\"(?:fast|rest)\" count=\"\\d+\" size=\"(\\d+)\"/>"));
    static const QRegularExpression mapped(
        QStringLiteral("<total type=\"mmap\" count=\"\\d+\" size=\"(\\d+)\"/>"));
    const QString all = QString::fromLatin1(xml);
    for (auto it = heap.globalMatch(all); it.hasNext();) {
        const QRegularExpressionMatch h = it.next();
        const QString body = h.captured(2);
        // The current system size is in bytes and the division truncates, e.g. 135168 bytes gives
        // 132 KB; a heap without the element gives an empty capture, which toLongLong turns into
        // 0.
        const qint64 kb = current.match(body).captured(1).toLongLong() / 1024;
        qint64 freeKb = 0;
        // A heap's free memory is the fast and rest totals added together, each truncated to whole
        // KB before adding.
        for (auto f = freeBlocks.globalMatch(body); f.hasNext();)
            freeKb += f.next().captured(1).toLongLong() / 1024;
        // Heap 0 is the main arena; every other heap number counts as one more arena and adds to
        // the arena totals.
        if (h.captured(1) == QLatin1String("0")) {
            mainKb = kb;
            mainFree = freeKb;
        } else {
            ++arenas;
            arenasKb += kb;
            arenasFree += freeKb;
        }
    }
    // The mmap total is read only from the text after the last </heap>, the summary at the end of
    // the XML, so a per-heap total of the same type is not taken instead.
    mmapKb = mapped.match(all.mid(all.lastIndexOf(QLatin1String("</heap>")))).captured(1).toLongLong() / 1024;
    return QByteArray("HEAP ") + QByteArray::number(mainKb) + ' ' + QByteArray::number(mainFree) + ' ' +
           QByteArray::number(arenas) + ' ' + QByteArray::number(arenasKb) + ' ' +
           QByteArray::number(arenasFree) + ' ' + QByteArray::number(mmapKb);
}

// Every answer goes through here. It is flushed at once because stdout to a pipe is block-buffered
// and the driver waits for each line.
void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// The master list, the mail server with its log-on, and the alarm e-mail's subject.
void setUpMail(const SoakProgramConfig &cfg)
{
    // Starts from the default settings and overrides only the server, the log-on and the two
    // recipients; each recipient entry keeps its parts apart with \b.
    EmailSettingsRecord s = DefaultEmailSettings();
    s.SMTPServer = QStringLiteral("127.0.0.1");
    s.SMTPPort = qint16(cfg.smtpPort);
    s.SendersName = QStringLiteral("Plant Desk");
    s.SendersEmail = QStringLiteral("desk@plant.test");
    s.ReqAuth = true;
    s.AuthUN = Base64Encode(cfg.smtpUser);
    s.AuthPW = Base64Encode(cfg.smtpPassword);
    s.Subject = QStringLiteral("%alarmname");
    s.Emails[0] = QStringLiteral("ops-on@plant.test\bAlarms on\bAlways");
    s.Emails[1] = QStringLiteral("ops-off@plant.test\bAlarms off\bAlways");
    Options().setEmailSettings(s);
}

// One site per unit, its log every minute with the size limit and its delivery by mail; the alarm
// sites mail "Lower ON (CH1)" to the first recipient and "Lower OFF (CH1)" to the second at once.
bool createSites(const SoakProgramConfig &cfg)
{
    // Sites are made in the order of the ports, so site i is unit i. checkMails relies on the same
    // index when it maps an e-mail's address back to a unit.
    for (int i = 0; i < cfg.ports.size(); ++i) {
        SiteState *site = CreateLocation(QStringLiteral("127.0.0.1"), QString::number(cfg.ports[i]),
                                         QStringLiteral("admin"));
        // A site that cannot be made stops the set-up at once.
        if (!site)
            return false;
        LogSettings &log = site->Record()->Logging;
        log.LogInt = 1;
        log.LogSizeLimit = qint16(cfg.logLimitKb);
        log.LogDelInt = qint16(cfg.keepDays);
        log.LogAutoEmail = 7; // on reaching the size limit
        log.LogEmailAddr = QStringLiteral("logs@plant.test");
        if (i < cfg.alarmUnits) {
            site->Record()->NotifyInfo[0] = QStringLiteral("0\b0\b0");
            site->Record()->NotifyInfo[1] = QStringLiteral("1\b0\b5");
        }
        // The interval written into the record is also handed to the site's log schedule part when
        // the site has one.
        if (SiteLogSchedule *cycle = SitePartOf<SiteLogSchedule>(site))
            cycle->SetLoggingParams(true, log.LogInt);
    }
    return true;
}

QByteArray siteLine(const Program &program)
{
    // Only real sites are counted; a site counts as logged in when its access level is above zero.
    int loggedIn = 0, sites = 0;
    for (const QPointer<SiteState> &site : ProgramSiteTable().sites()) {
        if (!site || site->HostPortIDx().isEmpty())
            continue; // the table's placeholder
        ++sites;
        if (site->accLevel() > 0)
            ++loggedIn;
    }
    // -1 stands for no mail client, so the queue length is unknown.
    const int queued = program.mailClient() ? program.mailClient()->queueLength() : -1;
    return "SITES " + QByteArray::number(loggedIn) + ' ' + QByteArray::number(sites) + ' ' +
           QByteArray::number(queued);
}

} // namespace

int runSoakProgram(const SoakProgramConfig &cfg)
{
    // The settings file is set and written before startUp, so the started program finds these two
    // values in it.
    Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
    IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"),
                         QString::number(cfg.interval), Options().SettingsFile());
    IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ForceConnect"), QStringLiteral("1"),
                         Options().SettingsFile());
    Program program;
    // Both a failed start and a missing main window end with 1 before any mail setting or site is
    // made.
    if (!program.startUp(QString()) || !program.mainWindow()) {
        std::fprintf(stderr, "soak program: the program did not start\n");
        return 1;
    }
    setUpMail(cfg);
    if (!createSites(cfg)) {
        std::fprintf(stderr, "soak program: a site could not be made\n");
        return 1;
    }
    // The request server starts with the first site's first request.
    QTimer serverWatch;
    // Polled every 100 ms. The timer stops at the first non-zero id, so READY is printed once and
    // only after every site is made.
    QObject::connect(&serverWatch, &QTimer::timeout, [&serverWatch] {
        if (const qint64 pid = RequestServerProcessId()) {
            serverWatch.stop();
            say("READY " + QByteArray::number(::getpid()) + ' ' + QByteArray::number(pid));
        }
    });
    serverWatch.start(100);

    StdinLines input(
        [&program](const QByteArray &line) {
            // The server's process id is read anew for each heap line, so a changed id shows the
            // request server now running.
            if (line == "heap") {
                say(heapLine() + ' ' + QByteArray::number(RequestServerProcessId()));
            } else if (line == "trim") {
                // With a pad of 0 no extra room is kept at the top of the heap. TRIMMED comes only
                // after the call returns, so the driver samples after the trim.
                malloc_trim(0);
                say("TRIMMED");
            } else if (line == "report") {
                say(siteLine(program));
            }
        },
        [] { QCoreApplication::exit(0); });
    const int code = QCoreApplication::exec();
    EndRequestServer(2000);
    // Flushed by hand because _exit below skips stdio's own flushing and the destructors of
    // program and input.
    std::fflush(stdout);
    // What the program leaves is not measured: ended without tidying up.
    ::_exit(code);
}
