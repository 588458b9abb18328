// What happens to the units during a soak, planned up front from a seed so that two runs (before
// and after a change) see the same day: the first units switch their channel-1 lower alarm on and
// off, each phase held one to three minutes; from the second minute on, one to three of the other
// units fall into a fault every minute (silent, slow, garbage, closed, refused password, in turn),
// each for two to five minutes. The last minutes are calm: every alarm ends off and every fault is
// over two minutes before the end, so that the mails and the polls can be checked.
#pragma once
#include <QByteArray>
#include <QList>

struct SoakEvent
{
    enum Action { Fault, Clear, AlarmOn, AlarmOff };
    qint64 atMs = 0; // from the start of the run
    int unit = 0;
    Action action = Fault;
    QByteArray fault; // for Fault: silent, slow, garbage, closed or password

    // The order for the units' process.
    QByteArray order() const;
};

struct SoakPlan
{
    QList<SoakEvent> events; // in order of time
    int alarmOn = 0, alarmOff = 0, faults = 0;
};

// units: how many; the first alarmUnits take the alarms, the others the faults.
SoakPlan planSoak(int units, int alarmUnits, qint64 runMs, quint32 seed);
