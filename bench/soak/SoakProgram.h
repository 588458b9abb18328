// The measured process of the soak: QarnMulti started as its entry point starts it (main window on
// the offscreen platform, every part, its request server QarnThreadCOM and its mail client), with one
// site per unit. Every site logs each minute into an HTML log of 5 KB at most, which is archived
// and mailed when full and whose archives older than a day are looked for after every entry; the first sites
// mail their channel-1 lower alarm coming on and going off. ForceConnect keeps a site that stops
// answering online, so that it is polled again once its unit is sound.
//
// Prints "READY <own pid> <request server pid>" once every site is made and the request server runs;
// then answers lines on standard input:
//   heap    "HEAP <main KB> <main free KB> <arenas> <arenas KB> <arenas free KB> <mmap KB> <server pid>"
//           (the allocator's heaps, and the request server now running)
//   trim    gives free heap back to the system (malloc_trim), then "TRIMMED"
//   report  "SITES <logged in> <sites> <mails queued>"
// and ends when its input closes.
#pragma once
#include <QList>
#include <QString>

struct SoakProgramConfig
{
    QList<quint16> ports;
    quint16 smtpPort = 0;
    QString smtpUser, smtpPassword;
    int alarmUnits = 0; // the first sites, whose alarms are mailed
    int interval = 200; // ScanInterval, ms
    int logLimitKb = 5;
    int keepDays = 1; // archives older than this are deleted (0: never, and the folder is not looked at)
};

int runSoakProgram(const SoakProgramConfig &cfg);
