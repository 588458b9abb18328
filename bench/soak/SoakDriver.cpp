/*
 * Runs a soak test of the program against simulated units and a local aiosmtpd mail server, with
 * both sides started as child roles of this same executable. Child wraps a QProcess and splits its
 * standard output into lines; every exchange with a child is a line sent and then a line with a
 * known prefix awaited. The units start first, because the ports they report are written to the
 * file the program reads. The program counts as started only once it reports READY. Then play
 * sends the plan's orders and samples each minute, after which the units' poll counts are
 * gathered, the mail is drained, memory is trimmed and the closing report is printed.
 */
#include "SoakDriver.h"

#include "BenchHome.h"
#include "PortsFile.h"
#include "SoakPlan.h"
#include "SoakReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

namespace {

// The same credentials go to the aiosmtpd server and to the program, so the program can log in to
// send its mails.
const QString SmtpUser = QStringLiteral("soak");
const QString SmtpPassword = QStringLiteral("soak-pw");

// A child role of this program, whose standard output is taken line by line.
class Child
{
public:
    QProcess process;
    qint64 pid = 0; // the process measured: the child itself, or the one it names when run through a tool

    // env: NAME=VALUE settings added to its environment; wrapper: a tool it runs under (heaptrack).
    bool start(const QString &home, const QString &role, const QStringList &args, const QStringList &env = {},
               const QStringList &wrapper = {})
    {
        // Each role gets its own environment built under home/role; the settings in env are then
        // added to it or override it.
        QProcessEnvironment environment = ThrowawayEnvironment(home + QLatin1Char('/') + role);
        // section splits at the first '=' only, so a value may itself contain '=' ("A=b=c" sets A
        // to "b=c").
        for (const QString &setting : env)
            environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(environment);
        // Its complaints go where the driver's go.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Output arrives in arbitrary chunks, so an incomplete last line stays in m_buffer until
        // its newline comes; trimming also drops a CR.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            m_buffer += process.readAllStandardOutput();
            qsizetype end;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                m_lines.append(m_buffer.left(end).trimmed());
                m_buffer.remove(0, end + 1);
            }
        });
        // The wrapper comes first, so a tool such as heaptrack runs this executable.
        // process.processId() is then the tool's pid, which is why startProgram replaces pid.
        const QStringList command =
            wrapper + QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--role"), role} +
            args;
        process.start(command.first(), command.mid(1));
        if (!process.waitForStarted(10000))
            return false;
        pid = process.processId();
        return true;
    }
    // The write is only buffered here; it goes out while the event loop runs, as it does in
    // waitLine.
    void send(const QByteArray &line) { process.write(line + '\n'); }
    // The next line that begins with prefix (the lines before it are dropped); empty when none came
    // within ms or the child ended.
    QByteArray waitLine(const QByteArray &prefix, qint64 ms)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (!m_lines.isEmpty()) {
                const QByteArray line = m_lines.takeFirst();
                if (line.startsWith(prefix))
                    return line;
            }
            // This is checked only after the queue is drained, so lines a child printed before it
            // ended are still returned.
            if (t.elapsed() >= ms || process.state() != QProcess::Running)
                return {};
            runFor(20);
        }
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // Closing its input gives the child 15 s to end by itself; after that it is killed.
        process.closeWriteChannel();
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private:
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
};

// Both processes of the program and the mails at the server, now.
SoakSample takeSample(Child &program, AiosmtpdServer &smtp, qint64 ms)
{
    SoakSample s;
    s.ms = ms;
    program.send("heap");
    // The answer is "HEAP <figures...> <server pid>": "HEAP 10 20 4321" gives heap [10, 20] and
    // server 4321. With no answer, the split yields one empty field, so heap stays empty and the
    // server pid is -1.
    const QList<QByteArray> heap = program.waitLine("HEAP ", 10000).split(' ');
    for (int i = 1; i < heap.size() - 1; ++i)
        s.heap.append(heap[i].toLongLong());
    s.program = ProcessFigures::of(program.pid);
    s.server = ProcessFigures::of(heap.size() > 1 ? heap.last().toLongLong() : -1);
    s.mails = smtp.receivedCount();
    return s;
}

// The units' report: one line per unit.
QList<UnitPolls> unitReport(Child &units, int count)
{
    // A missing or malformed UNIT line leaves that unit's entry default-constructed, and a
    // timed-out wait still uses up one of the count reads.
    QList<UnitPolls> polls(count);
    units.send("report");
    for (int i = 0; i < count; ++i) {
        const QList<QByteArray> w = units.waitLine("UNIT ", 10000).split(' ');
        const int unit = w.value(1).toInt();
        if (w.size() == 4 && unit >= 0 && unit < count)
            polls[unit] = {w[2].toLongLong(), w[3].toLongLong()};
    }
    return polls;
}

// The program's sites line once its mail client has sent what it holds (or after five minutes,
// when the log bursts keep it busy): a burst of log deliveries takes a minute or two to send.
QByteArray drainMail(Child &program)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        program.send("report");
        // mid(6) strips "SITES ". An empty result means no answer came; a third field of "0" ends
        // the waiting.
        const QByteArray sites = program.waitLine("SITES ", 10000).mid(6);
        if (sites.isEmpty() || sites.split(' ').value(2) == "0" || t.elapsed() > 300000)
            return sites;
        runFor(1000);
    }
}

int countArchives(const QString &programHome)
{
    const QDir data(programHome + QStringLiteral("/data/QarnMulti/data"));
    // Counts the files in the program's data directory whose names match the archived software log
    // pattern.
    return int(data.entryList({QStringLiteral("* Archived Software Log *")}, QDir::Files).size());
}

bool startUnits(Child &units, const QString &home, int count, QList<quint16> &ports)
{
    if (!units.start(home, QStringLiteral("units"), {QStringLiteral("--sites"), QString::number(count)}))
        return false;
    for (int i = 0; i < count; ++i) {
        // The units print one PORT line per unit in order, so the port at index i belongs to unit
        // i.
        const QByteArray line = units.waitLine("PORT ", 60000);
        if (line.isEmpty())
            return false;
        ports.append(quint16(line.mid(5).toUInt()));
    }
    return true;
}

bool startProgram(Child &program, const QString &home, const SoakConfig &cfg, const QList<quint16> &ports,
                  quint16 smtpPort)
{
    const QString portsFile = home + QStringLiteral("/ports");
    if (!writePorts(portsFile, ports))
        return false;
    if (!program.start(
            home, QStringLiteral("program"),
            {QStringLiteral("--ports"), portsFile, QStringLiteral("--smtp-port"), QString::number(smtpPort),
             QStringLiteral("--smtp-user"), SmtpUser, QStringLiteral("--smtp-password"), SmtpPassword,
             QStringLiteral("--alarm-units"), QString::number(cfg.alarmUnits), QStringLiteral("--interval"),
             QString::number(cfg.interval), QStringLiteral("--log-limit"), QString::number(cfg.logLimitKb),
             QStringLiteral("--keep-days"), QString::number(cfg.keepDays)},
            cfg.programEnv, cfg.programWrapper))
        return false;
    // "READY <program pid> <server pid>" once the request server runs.
    const QList<QByteArray> ready = program.waitLine("READY ", 180000).split(' ');
    // The pid from READY replaces the QProcess pid, which under a wrapper would be the tool's.
    program.pid = ready.value(1).toLongLong();
    return program.pid > 0 && ready.value(2).toLongLong() > 0;
}

// Plays the plan on the units and samples the program each minute until the run's end.
QList<SoakSample> play(const SoakConfig &cfg, const SoakPlan &plan, Child &units, Child &program,
                       AiosmtpdServer &smtp)
{
    // qint64 keeps long runs from overflowing int when the minutes are converted to ms.
    const qint64 runMs = qint64(cfg.minutes) * 60000;
    QList<SoakSample> samples;
    QElapsedTimer clock;
    clock.start();
    qsizetype next = 0;
    qint64 nextSample = 0;
    printTableHead();
    for (;;) {
        const qint64 now = clock.elapsed();
        // Sends every event already due in one pass, so several can go out in one 200 ms step.
        // This relies on plan.events being ordered by atMs.
        while (next < plan.events.size() && plan.events[next].atMs <= now)
            units.send(plan.events[next++].order());
        // Samples are stamped with their nominal minute (nextSample), not the actual time. At most
        // one is taken per pass, so a late loop catches up over several passes.
        if (now >= nextSample) {
            samples.append(takeSample(program, smtp, nextSample));
            const qint64 minute = nextSample / 60000;
            if (minute % cfg.reportMinutes == 0 || nextSample >= runMs)
                printTableRow(samples.last());
            nextSample += 60000;
        }
        // The run ends after the sample at runMs. For 2 minutes, samples are taken at 0, 60000 and
        // 120000 ms.
        if (now >= runMs)
            break;
        if (program.process.state() != QProcess::Running || units.process.state() != QProcess::Running) {
            std::printf("a child ended early (program %d, units %d)\n", int(program.process.state()),
                        int(units.process.state()));
            break;
        }
        runFor(200);
    }
    return samples;
}

} // namespace

int runSoakDriver(const SoakConfig &cfg)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    AiosmtpdServer smtp;
    if (!smtp.start(SmtpUser, SmtpPassword)) {
        std::fprintf(stderr, "bench_soak: aiosmtpd did not start (package python3-aiosmtpd)\n");
        return 1;
    }
    Child units, program;
    QList<quint16> ports;
    if (!startUnits(units, home.path(), cfg.sites, ports) ||
        !startProgram(program, home.path(), cfg, ports, smtp.port())) {
        std::fprintf(stderr, "bench_soak: the units or the program did not start\n");
        return 1;
    }
    const qint64 runMs = qint64(cfg.minutes) * 60000;
    const SoakPlan plan = planSoak(cfg.sites, cfg.alarmUnits, runMs, cfg.seed);
    std::printf(
        "bench_soak: %d sites (%d with alarms), %d min, ScanInterval %d ms, logs each minute with a "
        "%d KB limit, mailed, archives kept %d days; %d alarm switches, %d faults planned (seed %u); %ld "
        "cores, load %s; started %s\n",
        cfg.sites, cfg.alarmUnits, cfg.minutes, cfg.interval, cfg.logLimitKb, cfg.keepDays,
        plan.alarmOn + plan.alarmOff, plan.faults, cfg.seed, sysconf(_SC_NPROCESSORS_ONLN),
        qPrintable(loadAverage()), qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)));
    std::fflush(stdout);

    const QList<SoakSample> samples = play(cfg, plan, units, program, smtp);
    // The units are asked for their poll counts only after play has stopped sending them orders.
    const QList<UnitPolls> polls = unitReport(units, cfg.sites);
    const QByteArray sites = drainMail(program);
    // The memory still held but free shows once the allocator gives it back.
    program.send("trim");
    SoakSample trimmed;
    if (!program.waitLine("TRIMMED", 10000).isEmpty())
        trimmed.program = ProcessFigures::of(program.pid);
    const AlarmMailCheck mail = checkMails(smtp.received(), plan, ports);
    printClosing(samples, runMs, plan, mail, countArchives(home.filePath(QStringLiteral("program"))), polls,
                 sites, trimmed);
    std::printf("load %s at the end\n", qPrintable(loadAverage()));
    // The program is stopped before the units.
    program.stop();
    units.stop();
    smtp.stop();
    return 0;
}
