#include "AlarmEmailInfo.h"

#include "AlarmEvents.h"
#include "EmailEntry.h"
#include "ProgramOptions.h"
#include "modConvert.h"
#include "modMain.h"

#include <QStringList>

#include <limits>

namespace {
const TrapSite EmailInfoSite{QStringLiteral("GetAlarmEmailInfo"), QStringLiteral("Form"),
                             QStringLiteral("frmMeter")};

// A field of an entry as its leading number; a number that does not fit is logged and the field
// keeps its default.
qint16 entryField(const QString &text, qint16 fallback, int line, bool &logged)
{
    qint16 value = fallback;
    logged = !StoreWhole(value, ReadNumber(text), EmailInfoSite, line) || logged;
    return value;
}
// The wait of an entry in seconds. One that does not fit is logged and held to the longest wait
// there is: an overflow never shortens a wait, which would mail an alarm before it has lasted.
qint16 waitField(const QString &text, int line, bool &logged)
{
    const double seconds = ReadNumber(text);
    qint16 value = seconds > 0 ? std::numeric_limits<qint16>::max() : 0;
    logged = !StoreWhole(value, seconds, EmailInfoSite, line) || logged;
    return value;
}
} // namespace

AlarmEmailInfo GetAlarmEmailInfo(const QString &entry, bool *logged)
{
    bool trapped = false;
    if (logged)
        *logged = false;
    const QStringList f = entry.split(QChar(8));
    AlarmEmailInfo info;
    // An entry whose recipient field is empty names nobody: the notification list neither shows it
    // nor writes it back, so it must not mail the first recipient of the master list either.
    if (f.value(0).isEmpty())
        return info;
    info.RecipientIdx = entryField(f.value(0), -1, __LINE__, trapped);
    info.DelaySec = waitField(f.value(1), __LINE__, trapped);
    info.EventIdx = entryField(f.value(2), NoEmailEvent, __LINE__, trapped);
    const bool outside =
        info.RecipientIdx < 0 || info.RecipientIdx >= qint16(Options().EmailSettings().Emails.size());
    if (logged)
        *logged = trapped || outside;
    if (outside) {
        TrapError(9, QStringLiteral("Subscript out of range"), EmailInfoSite.procedure, EmailInfoSite.kind,
                  EmailInfoSite.object, __LINE__);
        return info;
    }
    const EmailEntry recipient =
        EmailEntry::fromText(Options().EmailSettings().Emails[size_t(info.RecipientIdx)]);
    info.Email = recipient.Email;
    info.Name = recipient.Name;
    info.TimeWindow = recipient.TimeWindow;
    return info;
}
