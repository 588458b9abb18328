// The main window's commands on the site of the current row (Display Details, Remove Location,
// Location Settings, Log Now, View Log), the operator's tick on a site-list line, and the command
// that shows the master e-mail list. The main window creates it, tells it which row is current and
// connects the menu entries to it.
#pragma once
#include <QObject>

#include <functional>

class QWidget;
class SiteState;
struct SiteLine;

class SiteCommands : public QObject
{
    Q_OBJECT
public:
    // siteList is disabled while a settings window is being opened; currentRow gives the row the
    // commands act on (null when none).
    SiteCommands(QWidget *siteList, std::function<SiteLine *()> currentRow, QObject *parent = nullptr);

    void mnuDetails_Click();
    void mnuRemove_Click();
    void mnuSettings_Click();
    void mnuLogNow_Click();
    void mnuOpenLog_Click();
    // The operator ticked (checked) or cleared a line's check box.
    static void lstDisplay_ItemCheck(SiteState *site, bool checked);
    // Shows the master e-mail list window, modeless (the one open, else a new one).
    static void mnuEmails_Click();

private:
    QWidget *m_siteList;
    std::function<SiteLine *()> m_currentRow;
};
