#include "NotifyEntryCache.h"

#include "EmailEntry.h"
#include "EmailSettings.h"
#include "ProgramOptions.h"

#include <tuple>
#include <utility>

namespace {
// The master-list text of a parsed entry's recipient; empty when its index is outside the list.
QString recipientText(const AlarmEmailInfo &info)
{
    const auto &emails = Options().EmailSettings().Emails;
    if (info.RecipientIdx < 0 || info.RecipientIdx >= qint16(emails.size()))
        return QString();
    return emails[size_t(info.RecipientIdx)];
}

// The master list's rows as parsed last, shared by every site's kept entries so that a recipient's
// texts exist once and not once per entry of every site.
const EmailEntry &sharedRecipient(qint16 index, const QString &text)
{
    static std::array<std::pair<QString, EmailEntry>,
                      std::tuple_size_v<decltype(EmailSettingsRecord::Emails)>>
        rows;
    auto &row = rows[size_t(index)];
    if (row.first != text || row.first.isNull() != text.isNull()) {
        row.first = text;
        row.second = EmailEntry::fromText(text);
    }
    return row.second;
}
} // namespace

const AlarmEmailInfo &NotifyEntryCache::entryInfo(int slot, const QString &entry)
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
    if (s.valid && s.info.RecipientIdx >= 0) {
        const EmailEntry &shared = sharedRecipient(s.info.RecipientIdx, s.recipient);
        s.info.Email = shared.Email;
        s.info.Name = shared.Name;
        s.info.TimeWindow = shared.TimeWindow;
    }
    return s.info;
}
