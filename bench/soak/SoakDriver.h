// The soak's driver: starts the mail server, the units and the measured program (each its own
// process, with its own throwaway per-user folders), plays the plan of faults and alarms on the
// units, samples both of the program's processes every minute and prints them, and at the end
// checks the mails and the polls.
#pragma once
#include <QStringList>

struct SoakConfig
{
    int sites = 100;
    int alarmUnits = 20;
    int minutes = 120;
    int reportMinutes = 5;
    int interval = 200;
    int logLimitKb = 5;
    int keepDays = 1;
    quint32 seed = 39;
    // For looking into the program: NAME=VALUE settings of its environment (and its request
    // server's), and a tool it runs under (heaptrack).
    QStringList programEnv;
    QStringList programWrapper;
};

int runSoakDriver(const SoakConfig &cfg);
