// Creating, updating, connecting, disconnecting and moving sites, keeping the site table, the main
// list's rows and the workspace in agreement, and the main window's caption; the request queues of
// the program's sites report to it.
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
// Connect and disconnect the site a main-list line stands for (SiteOfLine).
void ConnectLocation(SiteLine *row);
void DisconnectLocation(SiteLine *row);
// Connects again a site that a window held offline, with the commands still waiting in its queue:
// what closing the settings window does, and what a shutdown that is called off does for the site
// of a settings window it closed.
void BringHeldSiteOnline(SiteState *site);
// The site's disconnect notification pass (none for a site that its table no longer holds).
void NotifyLocationDisconnect(SiteState *site);
// A unit's address command completed: the site moves from oldKey to newHost (empty: the static
// address in its record) with the same port and is connected again after 1000 ms; a key that
// another site has is refused, and the site stays where it was. Waits.
void MoveLocation(SiteState *site, const QString &oldKey, const QString &newHost, qint32 port);

// Hands the program's site table the request queue its sites use: every queue's follow-ups (a
// log-in after a time-out, the values page after a command, a disconnect, an address move) are
// carried out here and in modRequests. Start-up calls it before the first site loads.
void InstallSiteLifecycle();
// Title, " [", the workspace file name, "*]" while unsaved, else "]": kept as MainCaption() and
// handed to the main window.
void UpdateMainCaption();
QString MainCaption();
// The message of a refused duplicate key.
QString DuplicateHostMessage(const QString &host);
