// What the soak records and prints: a sample of both processes each minute (memory, heap, threads,
// descriptors, mails at the server), the table printed as the run goes, and the closing figures:
// the memory slopes, the alarm mails against the alarm switches and the units polled again.
#pragma once
#include "AiosmtpdServer.h"
#include "ProcessFigures.h"
#include "SoakPlan.h"

#include <QByteArray>
#include <QHash>
#include <QList>

struct SoakSample
{
    qint64 ms = 0; // since the start of the run
    ProcessFigures program, server;
    QList<qint64> heap; // the program's HEAP line: main KB, main free KB, arenas, their KB, free KB, mmap KB
    qint64 mails = 0;
};

// Least-squares slope of a figure over the samples from fromMs on, in KB per minute; 0 with fewer
// than two samples.
double slopeKbPerMinute(const QList<SoakSample> &samples, qint64 fromMs, long (*figure)(const SoakSample &));

void printTableHead();
void printTableRow(const SoakSample &s);

// The alarm e-mails at the server against the switches of the plan, per unit and direction.
struct AlarmMailCheck
{
    int expected = 0, received = 0, missing = 0, repeated = 0, stray = 0;
    int logMails = 0;
};
// ports: the units' ports by unit index.
AlarmMailCheck checkMails(const QList<ReceivedMail> &mails, const SoakPlan &plan,
                          const QList<quint16> &ports);

// The units' report: per unit, the values pages served sound since its last fault, and how long ago
// the last one came.
struct UnitPolls
{
    qint64 values = 0;
    qint64 ageMs = -1;
};
void printClosing(const QList<SoakSample> &samples, qint64 runMs, const SoakPlan &plan,
                  const AlarmMailCheck &mail, int archives, const QList<UnitPolls> &units,
                  const QByteArray &sitesLine, const SoakSample &trimmed);
