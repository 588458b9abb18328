// The recipients of the master e-mail list and a site's notification entries, as a workspace brings
// them ([EMAILML] and [HOST.NOTIFYINFO]: 20 texts each). Properties: a recipient written back reads
// back as the same address, name and time window; the notification list changes no entry it refuses
// (only one that names a recipient saved blank is emptied); the rows it shows, written back, read back
// as the same rows; and the notification pass reads each written entry as the row shows it (the same
// recipient with its address and window, the same event).
//
// Input: Windows-1252 text; its parts between characters of code 3 are the 20 recipients, then the
// 20 entries (missing ones empty).
#include "AlarmEvents.h"
#include "Ansi.h"
#include "EmailEntry.h"
#include "EmailSettings.h"
#include "FuzzSupport.h"
#include "NotificationPass.h"
#include "NotifyList.h"
#include "ProgramOptions.h"
#include "TimeWindow.h"
#include "modConvert.h"
#include "modMain.h"

#include <QStringList>

namespace {

QString shown(const NotifyList::Row &r)
{
    return QStringLiteral("wait %1, recipient %2, address %3, time %4, event %5")
        .arg(r.wait, r.tag, r.address, r.time, r.event);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList parts = Ansi::toUnicode(fuzzBytes(data, size)).split(QChar(3));
    NotifyList::MasterEmails emails;
    NotifyList::Slots entries;
    for (int i = 0; i < NotifyList::SlotCount; ++i) {
        emails[size_t(i)] = parts.value(i);
        entries[size_t(i)] = parts.value(NotifyList::SlotCount + i);
    }

    for (const QString &text : emails) {
        const EmailEntry e = EmailEntry::fromText(text);
        const EmailEntry back = EmailEntry::fromText(e.toText());
        FUZZ_CHECK(back.Email == e.Email && back.Name == e.Name && back.TimeWindow == e.TimeWindow,
                   fuzzShown(text.toUtf8()));
        // Every form of window is read without fault, at both ends of the day.
        for (const QTime &t : {QTime(0, 0), QTime(12, 30), QTime(23, 59)})
            TimeWindow::IsInside(e.TimeWindow, t);
        TimeWindow::Classify(e.TimeWindow);
        TimeWindow::EditorTimes(e.TimeWindow);
    }

    const QStringList &events = NotifyList::EmailEventList();
    NotifyList::Slots read = entries;
    const QList<NotifyList::Row> rows = NotifyList::LoadRows(read, emails, events);
    for (int i = 0; i < NotifyList::SlotCount; ++i) {
        if (read[size_t(i)] == entries[size_t(i)])
            continue;
        const double recipient = RoundHalfEven(ReadNumber(entries[size_t(i)].section(QChar(8), 0, 0)));
        FUZZ_CHECK(read[size_t(i)].isEmpty() && recipient >= 0 && recipient <= NotifyList::SlotCount - 1 &&
                       emails[size_t(recipient)].startsWith(QChar(8)),
                   QStringLiteral("entry %1 changed: %2").arg(i).arg(fuzzShown(entries[size_t(i)].toUtf8())));
    }

    NotifyList::Slots written = NotifyList::SaveRows(rows, events);
    NotifyList::Slots writtenCopy = written;
    const QList<NotifyList::Row> again = NotifyList::LoadRows(writtenCopy, emails, events);
    FUZZ_CHECK(again.size() == rows.size(),
               QStringLiteral("%1 rows, %2 after writing").arg(rows.size()).arg(again.size()));
    // A row keeps its recipient field as the entry held it ("07", "7.0"), and writes it as the number.
    const auto same = [](NotifyList::Row a, NotifyList::Row b) {
        a.tag = NumberText(ReadNumber(a.tag));
        b.tag = NumberText(ReadNumber(b.tag));
        return a == b;
    };
    for (qsizetype i = 0; i < rows.size(); ++i)
        FUZZ_CHECK(same(again[i], rows[i]),
                   shown(rows[i]) + QStringLiteral("\nwritten and read again: ") + shown(again[i]));

    Options().EmailSettings().Emails = emails;
    // The pass reads every entry as the list shows it: the same recipient and event, or, for an
    // entry the list does not show, no recipient to mail.
    const auto eventOf = [](qint16 e) { return e >= 0 && e < NoEmailEvent ? e : NoEmailEvent; };
    for (int i = 0; i < NotifyList::SlotCount; ++i) {
        NotifyList::Slots one;
        one[0] = entries[size_t(i)];
        const QList<NotifyList::Row> shownRows = NotifyList::LoadRows(one, emails, events);
        const AlarmEmailInfo info = GetAlarmEmailInfo(entries[size_t(i)]);
        if (shownRows.isEmpty()) {
            FUZZ_CHECK(entries[size_t(i)].isEmpty() || info.Email.isEmpty(),
                       QStringLiteral("entry %1 not shown, but the pass mails %2")
                           .arg(fuzzShown(entries[size_t(i)].toUtf8()), info.Email));
            continue;
        }
        const NotifyList::Row &row = shownRows[0];
        FUZZ_CHECK(info.Email == row.address &&
                       eventOf(info.EventIdx) == NotifyList::EmailEvent2Index(row.event, events),
                   shown(row) + QStringLiteral("\nthe pass reads recipient %1 (%2), event %3 of entry %4")
                                    .arg(info.RecipientIdx)
                                    .arg(info.Email)
                                    .arg(info.EventIdx)
                                    .arg(fuzzShown(entries[size_t(i)].toUtf8())));
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AlarmEmailInfo info = GetAlarmEmailInfo(written[size_t(i)]);
        const EmailEntry recipient = EmailEntry::fromText(emails[size_t(info.RecipientIdx)]);
        FUZZ_CHECK(
            info.RecipientIdx >= 0 && info.RecipientIdx < NotifyList::SlotCount &&
                info.Email == rows[i].address &&
                NotifyList::EmailTime2Text(info.TimeWindow) == rows[i].time && info.Email == recipient.Email,
            shown(rows[i]) +
                QStringLiteral("\nthe pass reads recipient %1 (%2)").arg(info.RecipientIdx).arg(info.Email));
        FUZZ_CHECK(info.EventIdx == NotifyList::EmailEvent2Index(rows[i].event, events),
                   shown(rows[i]) + QStringLiteral("\nthe pass reads event %1").arg(info.EventIdx));
    }
    return 0;
}
