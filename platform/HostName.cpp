/*
 * An ASCII host is returned unchanged; a host with any character of 0x80 or above becomes the
 * ASCII form that QUrl::toAce gives.
 */
#include "HostName.h"

#include <QUrl>

namespace HostName {

QString ascii(const QString &host)
{
    for (const QChar c : host)
        if (c.unicode() >= 0x80)
            return QString::fromLatin1(QUrl::toAce(host));
    return host;
}

} // namespace HostName
