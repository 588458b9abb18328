/*
 * Converts a recipient between its stored text and its three fields; fromText ignores any parts
 * after the third.
 */
#include "EmailEntry.h"

#include <QStringList>

EmailEntry EmailEntry::fromText(const QString &text)
{
    const QStringList parts = text.split(EmailEntrySeparator);
    return {parts.value(0), parts.value(1), parts.value(2)};
}

QString EmailEntry::toText() const
{
    return Email + EmailEntrySeparator + Name + EmailEntrySeparator + TimeWindow;
}
