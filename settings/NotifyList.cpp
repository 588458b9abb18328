#include "NotifyList.h"

#include "EmailEntry.h"
#include "EventList.h"
#include "modConvert.h"
#include "modMain.h"

#include <cmath>
#include <limits>
#include <optional>

namespace NotifyList {

namespace {
const QChar Sep(8);

// The three fields of a slot; missing ones empty, extra ones dropped.
std::array<QString, 3> fields(const QString &slot)
{
    const QStringList parts = slot.split(Sep);
    return {parts.value(0), parts.value(1), parts.value(2)};
}

QString numberText(const QString &text)
{
    return NumberText(ReadNumber(text));
}

// The wait a row shows for an entry's wait field. A number too large even to hold (beyond the range
// of a double) is shown and written back as the longest wait, as the notification pass holds it;
// written as "inf" it would read back as 0 and mail the alarm at once.
QString waitText(const QString &text)
{
    const double seconds = ReadNumber(text);
    if (std::isfinite(seconds))
        return NumberText(seconds);
    return QString::number(seconds > 0 ? std::numeric_limits<qint16>::max() : 0);
}

// The address and window a row shows for a master entry.
void showRecipient(Row &row, const QString &entry)
{
    const EmailEntry e = EmailEntry::fromText(entry);
    row.address = e.Email;
    row.time = EmailTime2Text(e.TimeWindow);
}

// A master entry saved as blank: the master list wrote an empty address.
bool savedBlank(const QString &entry)
{
    return entry.startsWith(Sep);
}

// The recipient index of a tag, when it names one of the master entries: its leading number
// rounded, as the notification pass reads it, so that both take the same recipient.
std::optional<int> recipientOf(const QString &tag)
{
    const double r = RoundHalfEven(ReadNumber(tag));
    if (r < 0 || r > SlotCount - 1)
        return std::nullopt;
    return int(r);
}
} // namespace

const QStringList &EmailEventList()
{
    return EmailEventTexts(); // the notification pass's own catalogue, so both name an event alike
}

QString EmailTime2Text(const QString &timeWindow)
{
    if (timeWindow.contains(QLatin1Char(':')))
        return timeWindow;
    if (timeWindow == QLatin1String("1") ||
        timeWindow.compare(QLatin1String("always"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Always");
    return QStringLiteral("Never");
}

qint16 EmailEvent2Index(const QString &name, const QStringList &events)
{
    for (qsizetype i = 0; i <= events.size(); ++i) {
        const QString entry = i < events.size() ? events[i] : QString();
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return qint16(i);
    }
    return 0;
}

QList<Row> LoadRows(Slots &entries, const MasterEmails &emails, const QStringList &events)
{
    QList<Row> rows;
    for (QString &slot : entries) {
        if (slot.isEmpty())
            continue;
        const auto [recipient, wait, event] = fields(slot);
        if (recipient.isEmpty())
            continue;
        const std::optional<int> r = recipientOf(recipient);
        if (!r) {
            PrintMsg(QStringLiteral("Settings"), QStringLiteral("Incorrect email index"));
            continue;
        }
        const QString &entry = emails[size_t(*r)];
        if (savedBlank(entry)) {
            slot.clear();
            continue;
        }
        Row row;
        row.wait = waitText(wait);
        row.tag = recipient;
        // Rounded as the notification pass reads it: the row shows the event the pass tests.
        const double e = RoundHalfEven(ReadNumber(event));
        if (e >= 0 && e < events.size())
            row.event = events[qsizetype(e)];
        showRecipient(row, entry);
        rows << row;
    }
    return rows;
}

Slots SaveRows(const QList<Row> &rows, const QStringList &events)
{
    Slots out;
    for (int i = 0; i < SlotCount && i < rows.size(); ++i) {
        const Row &row = rows[i];
        out[size_t(i)] = numberText(row.tag) + Sep + numberText(row.wait) + Sep +
                         QString::number(EmailEvent2Index(row.event, events));
    }
    return out;
}

Row RecipientRow(int index, const MasterEmails &emails, const QStringList &events)
{
    Row row;
    row.wait = QStringLiteral("0");
    row.tag = QString::number(index);
    row.event = events.value(0);
    if (index >= 0 && index < SlotCount)
        showRecipient(row, emails[size_t(index)]);
    return row;
}

QList<MenuItem> RecipientItems(const MasterEmails &emails)
{
    QList<MenuItem> items;
    for (int i = 0; i < SlotCount; ++i) {
        const QString &entry = emails[size_t(i)];
        const EmailEntry e = EmailEntry::fromText(entry);
        if (entry.size() <= 1 || e.Email.isEmpty())
            continue;
        items << MenuItem{i, e.Email + QStringLiteral(" [") + EmailTime2Text(e.TimeWindow) + QLatin1Char(']'),
                          e.TimeWindow != QLatin1String("0")};
    }
    return items;
}

bool OpensMasterList(const QString &entry)
{
    return entry.size() < 3;
}

bool IsWaitAccepted(const QString &text)
{
    return IsNumberText(text);
}

QString AcceptedWait(const QString &text)
{
    return ValidIntText(text);
}

} // namespace NotifyList
