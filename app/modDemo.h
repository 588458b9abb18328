// The demo start: the sites of a demo file (written by scripts/demo.sh for the simulated units it
// starts) are created and connected once the main window stands, and a picture of the main window
// can be taken once they are live. Only the hidden command-line options --demo FILE and
// --screenshot FILE lead here; the normal start never does.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

struct DemoSite
{
    QString host;
    QString port;
    QString password;
};

// One site per line: host, ":", port, a tab and the unit password. Empty lines and lines starting
// with "#" are skipped; a line the site panel would refuse is skipped and named in `rejected`.
QList<DemoSite> ReadDemoSites(const QString &path, QStringList *rejected = nullptr);
// Creates and connects the sites as the site panel's Add does, and shows the first site's monitor
// window beside the main window once the main window stands on the screen.
void CreateDemoSites(const QList<DemoSite> &sites);

// Saves a picture of the main window (PNG) once every site row shows a log-in and the rows have
// been refreshed for a few seconds, or after timeoutMs, then closes the main window.
void TakeScreenshotWhenLive(const QString &path, int timeoutMs = 30000);

// The program's command line split into the hidden demo options and the rest.
struct StartOptions
{
    QString demoFile;
    QString screenshotFile;
    QStringList rest;
};
StartOptions SplitStartOptions(const QStringList &args);
