#include "NotifyEntryCache.h"

#include "ProgramOptions.h"

namespace {
// The master-list text of a parsed entry's recipient; empty when its index is outside the list.
QString recipientText(const AlarmEmailInfo &info)
{
    const auto &emails = Options().EmailSettings().Emails;
    if (info.RecipientIdx < 0 || info.RecipientIdx >= qint16(emails.size()))
        return QString();
    return emails[size_t(info.RecipientIdx)];
}
} // namespace

const AlarmEmailInfo &NotifyEntryCache::info(int slot, const QString &entry)
{
    Slot &s = m_slots[size_t(slot)];
    // Texts kept share their data with the record's and the list's, so an unchanged text compares
    // equal at once.
    if (s.valid && s.entry == entry && recipientText(s.info) == s.recipient)
        return s.info;
    bool logged = false;
    s.info = GetAlarmEmailInfo(entry, &logged);
    s.entry = entry;
    s.recipient = recipientText(s.info);
    s.valid = !logged;
    return s.info;
}
