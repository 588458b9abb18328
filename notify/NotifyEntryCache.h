// A site's notification entries as the notification pass reads them: each slot's entry parsed once,
// with its recipient looked up in the master list, and kept until the entry's text or its
// recipient's text in the master list changes. The pass runs every ten seconds while a site's
// entries and the master list change seldom, so a pass mostly compares texts and parses nothing.
//
// A parsed entry is shared by every slot of every site whose entry has the same text (a plant's
// sites mostly mail the same people about the same events), so a slot costs one pointer.
#pragma once
#include "AlarmEmailInfo.h"

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

#include <array>

class NotifyEntryCache
{
public:
    static constexpr int SlotCount = 20;

    // An entry text read into its parts, as long as its recipient's master-list text is `recipient`.
    struct Parsed : QSharedData
    {
        QString entry;     // the entry text parsed
        QString recipient; // the master-list text of its recipient (empty: none in range)
        AlarmEmailInfo info;
    };

    // The parsed entry of a slot whose entry text is `entry`. The kept result is used while the
    // slot's entry and its recipient's master-list text are those it was parsed from; otherwise
    // the entry is parsed again. An entry whose reading logs an error is read (and logged) anew at
    // every use, as if nothing were kept.
    AlarmEmailInfo entryInfo(int slot, const QString &entry);

private:
    std::array<QExplicitlySharedDataPointer<const Parsed>, SlotCount> m_slots{};
};
