// A site's notification entries as the notification pass reads them: each slot's entry parsed once,
// with its recipient looked up in the master list, and kept until the entry's text or its
// recipient's text in the master list changes. The pass runs every ten seconds while a site's
// entries and the master list change seldom, so a pass mostly compares texts and parses nothing.
#pragma once
#include <QString>

#include <array>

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

class NotifyEntryCache
{
public:
    static constexpr int SlotCount = 20;

    // The parsed entry of a slot whose entry text is `entry`. The kept result is used while the
    // slot's entry and its recipient's master-list text are those it was parsed from; otherwise
    // the entry is parsed again. An entry whose reading logs an error is read (and logged) anew at
    // every use, as if nothing were kept.
    const AlarmEmailInfo &info(int slot, const QString &entry);

private:
    struct Slot
    {
        bool valid = false;
        QString entry;     // the entry text parsed
        QString recipient; // the master-list text of its recipient (empty: none in range)
        AlarmEmailInfo info;
    };
    std::array<Slot, SlotCount> m_slots{};
};
