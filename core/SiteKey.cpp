/*
 * Checks hosts and site keys against the Add Location rules, and builds a key from a host and a
 * port.
 */
#include "SiteKey.h"

bool HostTextAllowed(const QString &host)
{
    if (host.isEmpty())
        return false;
    static const QString forbidden = QStringLiteral(":/\\?#@&=");
    for (const QChar c : host)
        if (c.isSpace() || c.category() == QChar::Other_Control || forbidden.contains(c))
            return false;
    return true;
}

bool SiteKeyAllowed(const QString &key)
{
    // The split is at the last colon, so a host that holds a colon fails HostTextAllowed instead
    // of moving the split.
    const qsizetype colon = key.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || !HostTextAllowed(key.left(colon)))
        return false;
    const QString port = key.mid(colon + 1);
    // Length and leading-zero checks run before toInt: five digits at most keeps the number in int
    // range, and "080" is refused although it reads as 80.
    if (port.isEmpty() || port.size() > 5 || port.front() == QLatin1Char('0'))
        return false;
    for (const QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int number = port.toInt();
    return number >= MinSitePort && number <= MaxSitePort;
}

QString SiteKey(const QString &host, qint32 port)
{
    return host + QLatin1Char(':') + QString::number(port);
}
