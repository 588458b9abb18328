// A site's notification entry read into its parts: the recipient index, the delay and the event
// index, with the recipient's address, name and time window looked up in the master list.
#pragma once
#include <QString>

// The parsed form of a notification entry with its recipient of the master list.
struct AlarmEmailInfo
{
    qint16 RecipientIdx = -1;
    qint16 DelaySec = 0;
    qint16 EventIdx = 33; // no event
    QString Email;        // empty: the entry has no recipient
    QString Name;
    QString TimeWindow;
};

// Reads a notification entry (recipient index, delay in seconds and event index joined by the
// character of code 8, each read as its leading number) and looks its recipient up in the master
// list. A recipient index outside 0-19 or a number that does not fit is logged (and `logged` set
// when given), and the field keeps its default.
AlarmEmailInfo GetAlarmEmailInfo(const QString &entry, bool *logged = nullptr);
