// What changed in the site table and the program-wide state, for the views and the subsystems on
// top of the site core. The core never reaches into a window: it raises these signals (and those of
// each site's SiteState), and whoever shows or uses the change connects to them.
#pragma once
#include <QObject>
#include <QString>

#include "SiteState.h"

class INETThread;
class SiteState;

class SiteEvents : public QObject
{
    Q_OBJECT
public:
    static SiteEvents *instance();

signals:
    // A site element was added to the table (its state starts empty).
    void siteAdded(SiteState *site);
    // A site was loaded: its queue exists and its parts' timers were started.
    // Happens once per site element, at the first use of its queue or display.
    void siteLoaded(SiteState *site);
    // A page was stored into the site's record: UpdateData shows it (with the main-list row when
    // rowFlag is set).
    void recordChanged(SiteState *site, bool rowFlag);
    // The main window's caption: title, " [", the workspace file name, "*]" or "]".
    void mainCaptionChanged(const QString &caption);
    // A unit's address command completed and its site moved from oldKey to newKey (the settings
    // window of that site loads again).
    void siteAddressMoved(const QString &oldKey, const QString &newKey);
    // A request queue's length changed.
    void queueLengthChanged(qint16 n, const INETThread *queue);
    // A workspace file is being read into the table, record by record, and is done.
    void workspaceLoadStarted();
    void workspaceLoadFinished();
    // A workspace save is about to read the windows' places from the sites.
    void aboutToSaveWorkspace();

    // The same as the site's own signals (and its parts' signals) of these names, for every site
    // at once (one connection serves the whole table): its main-list line changed, it is being let
    // go or destroyed, its window is to be shown or hidden.
    void lineChanged(SiteState *site, SiteLine::Fields changed);
    void siteUnloading(SiteState *site);
    void siteDestroyed(SiteState *site);
    void windowVisibleChanged(SiteState *site, bool visible);
    // Log entries asked for from below the software-log cycle (a notification pass writes its
    // handled entries in one batch): the cycle takes them at once, as a Log Now.
    void logNowRequested(SiteState *site, int entries);

private:
    using QObject::QObject;
};
