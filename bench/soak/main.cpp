// Soak benchmark of the whole program (run by hand, not a test): a working day of a console in a
// few hours. N simulated units (100 by default) in one process, QarnMulti in another with its
// request server QarnThreadCOM and its mail client, and a real SMTP server (aiosmtpd) on loopback.
// Units fall silent, slow, send garbage, close their port or refuse the password and come back;
// the first 20 switch a channel alarm on and off, which the program mails; every site logs each
// minute into a log of 5 KB, archived and mailed when full, so most sites archive in the same
// minute. Every minute both of the program's processes are sampled (resident memory, the
// anonymous part, the allocator's heaps, threads, descriptors); the table is printed every few
// minutes, and at the end the slopes of the whole run and of its second half, the alarm mails at
// the server against the alarm switches (each exactly once) and whether every unit was polled
// again after its fault.
//
// Usage: bench_soak [--minutes 120] [--sites 100] [--alarm-units 20] [--report 5] [--interval 200]
//                   [--log-limit 5] [--keep-days 1] [--seed 39] [--program-env NAME=VALUE] [--program-wrapper
//                   COMMAND]
// A short run (--minutes 10) shows the picture; the slope target is read over a 2-hour run.
#include "PortsFile.h"
#include "SoakDriver.h"
#include "SoakProgram.h"
#include "SoakUnits.h"

#include <QApplication>
#include <QCommandLineParser>

#include <memory>

namespace {

struct Options
{
    QCommandLineOption minutes{QStringLiteral("minutes"), QStringLiteral("Length of the run (120)."),
                               QStringLiteral("MIN"), QStringLiteral("120")};
    QCommandLineOption sites{QStringList{QStringLiteral("sites"), QStringLiteral("units")},
                             QStringLiteral("Sites and units (100)."), QStringLiteral("N"),
                             QStringLiteral("100")};
    QCommandLineOption alarmUnits{QStringLiteral("alarm-units"),
                                  QStringLiteral("Units whose alarms switch and are mailed (20)."),
                                  QStringLiteral("N"), QStringLiteral("20")};
    QCommandLineOption report{QStringLiteral("report"), QStringLiteral("Minutes between printed rows (5)."),
                              QStringLiteral("MIN"), QStringLiteral("5")};
    QCommandLineOption interval{QStringLiteral("interval"), QStringLiteral("ScanInterval in ms (200)."),
                                QStringLiteral("MS"), QStringLiteral("200")};
    QCommandLineOption logLimit{QStringLiteral("log-limit"), QStringLiteral("Log size limit in KB (5)."),
                                QStringLiteral("KB"), QStringLiteral("5")};
    QCommandLineOption keepDays{QStringLiteral("keep-days"),
                                QStringLiteral("Days the archives are kept, 0 for ever (1)."),
                                QStringLiteral("D"), QStringLiteral("1")};
    QCommandLineOption seed{QStringLiteral("seed"), QStringLiteral("Seed of the plan (39)."),
                            QStringLiteral("N"), QStringLiteral("39")};
    QCommandLineOption programEnv{QStringLiteral("program-env"),
                                  QStringLiteral("NAME=VALUE for the program's environment (and its request "
                                                 "server's), e.g. MALLOC_ARENA_MAX=1. Repeatable."),
                                  QStringLiteral("SETTING")};
    QCommandLineOption programWrapper{QStringLiteral("program-wrapper"),
                                      QStringLiteral("A tool the program runs under, its words separated by "
                                                     "blanks (e.g. \"heaptrack -o /tmp/soak\")."),
                                      QStringLiteral("COMMAND")};
    // The children's own options.
    QCommandLineOption role{QStringLiteral("role"), QStringLiteral("Internal: units or program."),
                            QStringLiteral("ROLE")};
    QCommandLineOption ports{QStringLiteral("ports"), QStringLiteral("Internal: the units' ports."),
                             QStringLiteral("FILE")};
    QCommandLineOption smtpPort{QStringLiteral("smtp-port"), QStringLiteral("Internal."),
                                QStringLiteral("N")};
    QCommandLineOption smtpUser{QStringLiteral("smtp-user"), QStringLiteral("Internal."),
                                QStringLiteral("U")};
    QCommandLineOption smtpPassword{QStringLiteral("smtp-password"), QStringLiteral("Internal."),
                                    QStringLiteral("P")};

    void addTo(QCommandLineParser &cl) const
    {
        cl.addOptions({minutes, sites, alarmUnits, report, interval, logLimit, keepDays, seed, programEnv,
                       programWrapper, role, ports, smtpPort, smtpUser, smtpPassword});
    }
};

bool isProgramRole(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--role") == 0 && qstrcmp(argv[i + 1], "program") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Only the program has windows; the driver and the units need no platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = isProgramRole(argc, argv)
                                                ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral("Soak benchmark: QarnMulti over hours with faults, alarms, "
                                                "log archiving and mail."));
    cl.addHelpOption();
    const Options o;
    o.addTo(cl);
    cl.process(*app);

    const int sites = qBound(1, cl.value(o.sites).toInt(), 5000);
    if (cl.value(o.role) == QLatin1String("units"))
        return runUnits(sites);
    if (cl.value(o.role) == QLatin1String("program")) {
        SoakProgramConfig p;
        p.ports = readPorts(cl.value(o.ports));
        p.smtpPort = quint16(cl.value(o.smtpPort).toUInt());
        p.smtpUser = cl.value(o.smtpUser);
        p.smtpPassword = cl.value(o.smtpPassword);
        p.alarmUnits = cl.value(o.alarmUnits).toInt();
        p.interval = qMax(200, cl.value(o.interval).toInt());
        p.logLimitKb = qMax(0, cl.value(o.logLimit).toInt());
        p.keepDays = qMax(0, cl.value(o.keepDays).toInt());
        return p.ports.isEmpty() ? 1 : runSoakProgram(p);
    }
    SoakConfig c;
    c.sites = sites;
    c.alarmUnits = qBound(0, cl.value(o.alarmUnits).toInt(), sites);
    c.minutes = qMax(1, cl.value(o.minutes).toInt());
    c.reportMinutes = qMax(1, cl.value(o.report).toInt());
    c.interval = qMax(200, cl.value(o.interval).toInt());
    c.logLimitKb = qMax(0, cl.value(o.logLimit).toInt());
    c.keepDays = qMax(0, cl.value(o.keepDays).toInt());
    c.seed = cl.value(o.seed).toUInt();
    c.programEnv = cl.values(o.programEnv);
    c.programWrapper = cl.value(o.programWrapper).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return runSoakDriver(c);
}
