// The rules for a site's address as Hosts > Add Location applies them: the host goes into the
// address of every request and the key "host:port" is split at ":" to find host and port again, so
// a host holds nothing that would change either, and a port is a whole number a unit can listen on.
// The workspace loader holds the keys of a file to the same rules.
#pragma once
#include <QString>

inline constexpr qint32 MinSitePort = 1;
inline constexpr qint32 MaxSitePort = 49151;

// A host that is not empty and holds no blank, control character or any of : / \ ? # @ & =.
bool HostTextAllowed(const QString &host);
// A site key as Add Location makes it: an allowed host, ":", and the decimal text of a port from
// MinSitePort to MaxSitePort (no sign, no leading zero, nothing after it).
bool SiteKeyAllowed(const QString &key);

// The key of a site: host, ":" and the port as decimal text.
QString SiteKey(const QString &host, qint32 port);
