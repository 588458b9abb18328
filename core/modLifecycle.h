// Creating, updating, removing, connecting and disconnecting sites, keeping the site table, the
// main list's rows and the workspace in agreement, and the main window's caption.
#pragma once
#include <QString>

class SiteState;
struct SiteLine;

// Adds a site host:port to the program's site table and connects it; returns it. A key that equals
// an existing site's key without regard to case is refused with a message (null then).
SiteState *CreateLocation(const QString &host, const QString &port, const QString &pw);
// Gives an existing site a new key and password and connects it again; a key that another site
// already has (without regard to case) is refused with the same message. Nothing happens for a
// site that its table no longer holds.
void UpdateLocation(SiteState *site, const QString &host, const QString &port, const QString &pw);
// Removes a site by saving the workspace without it and loading it again. When the save fails the
// removal is abandoned with a message and the site stays. True when the site was removed.
bool DeleteLocation(SiteState *site);
// Connect and disconnect the site a main-list line stands for (SiteOfLine).
void ConnectLocation(SiteLine *row);
void DisconnectLocation(SiteLine *row);
// The site's disconnect notification pass (none for a site that its table no longer holds).
void NotifyLocationDisconnect(SiteState *site);
// Title, " [", the workspace file name, "*]" while unsaved, else "]": kept as MainCaption() and
// handed to the main window.
void UpdateMainCaption();
QString MainCaption();
// The message of a refused duplicate key.
QString DuplicateHostMessage(const QString &host);
