#include "NotifyEntryCache.h"

#include "EmailEntry.h"
#include "EmailSettings.h"
#include "ProgramOptions.h"

#include <QHash>

#include <tuple>
#include <utility>

namespace {
using ParsedPtr = QExplicitlySharedDataPointer<const NotifyEntryCache::Parsed>;

// The master-list text of a parsed entry's recipient; empty when its index is outside the list.
QString recipientText(const AlarmEmailInfo &info)
{
    const auto &emails = Options().EmailSettings().Emails;
    if (info.RecipientIdx < 0 || info.RecipientIdx >= qint16(emails.size()))
        return QString();
    return emails[size_t(info.RecipientIdx)];
}

bool current(const NotifyEntryCache::Parsed &p)
{
    return recipientText(p.info) == p.recipient;
}

// The master list's rows as parsed last, shared by every kept entry so that a recipient's texts
// exist once and not once per entry of every site.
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

// Every entry text parsed and still in use by some slot, by its text. Texts no slot uses any more
// are dropped whenever the table has doubled since it was last swept.
class ParsedEntries
{
public:
    static ParsedEntries &instance()
    {
        static ParsedEntries table;
        return table;
    }

    // The current parsed form of `entry`; null (and `info` set) when reading it logs an error.
    ParsedPtr find(const QString &entry, AlarmEmailInfo &info)
    {
        const auto it = m_byText.constFind(entry);
        if (it != m_byText.cend() && current(**it))
            return *it;
        bool logged = false;
        info = GetAlarmEmailInfo(entry, &logged);
        if (logged)
            return ParsedPtr();
        auto *p = new NotifyEntryCache::Parsed;
        p->entry = entry;
        p->recipient = recipientText(info);
        p->info = info;
        if (info.RecipientIdx >= 0) {
            const EmailEntry &shared = sharedRecipient(info.RecipientIdx, p->recipient);
            p->info.Email = shared.Email;
            p->info.Name = shared.Name;
            p->info.TimeWindow = shared.TimeWindow;
        }
        const ParsedPtr parsed(p);
        m_byText.insert(entry, parsed);
        if (m_byText.size() > 2 * m_sweptSize)
            sweep();
        return parsed;
    }

private:
    void sweep()
    {
        m_byText.removeIf([](const auto &it) { return it.value()->ref.loadRelaxed() == 1; });
        m_sweptSize = qMax<qsizetype>(64, m_byText.size());
    }

    QHash<QString, ParsedPtr> m_byText;
    qsizetype m_sweptSize = 64;
};
} // namespace

AlarmEmailInfo NotifyEntryCache::entryInfo(int slot, const QString &entry)
{
    ParsedPtr &s = m_slots[size_t(slot)];
    // Texts kept share their data with the record's and the list's, so an unchanged text compares
    // equal at once.
    if (s && s->entry == entry && current(*s))
        return s->info;
    AlarmEmailInfo info;
    s = ParsedEntries::instance().find(entry, info);
    return s ? s->info : info;
}
