// The main window's site panel picLocation: the frame over the client area with which a site is
// added or its host, port and password changed, its Add/Update and Cancel buttons, and the checks
// the Add/Update button runs. The main window creates it and tells it which row the site commands
// act on; an update panel keeps the site of that row and acts on it alone, and closes without
// acting when that site goes. The panel disables the site list while it is open.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include "SystemServices.h"

#include <array>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class SiteState;
struct SiteLine;

// The site panel's checks, in the order the Add/Update button runs them: the port (rewritten first
// as the whole number it begins with), the host (taken in its ASCII form, which the key holds and
// the window shows), then the password. A refusal names the field the operator must correct and
// the message box to show.
struct SitePanelVerdict
{
    enum Field { None, Host, Port, Password };
    Field field = None; // None: the values are accepted
    QString portText;   // what the port field shows after the check
    QString hostText;   // the host as the site key holds it: its ASCII form (accepted values only)
    MsgBox::Icon icon = MsgBox::NoIcon;
    QString title;
    QString text;
};
SitePanelVerdict CheckSitePanel(const QString &host, const QString &port, const QString &pw);

class SitePanel : public QObject
{
    Q_OBJECT
public:
    // The panel lies on client; siteList is disabled while it is open; currentRow gives the row
    // whose site an update is opened for (null when none).
    SitePanel(QWidget *client, QWidget *siteList, std::function<SiteLine *()> currentRow,
              QObject *parent = nullptr);

    QFrame *picLocation = nullptr;
    QLineEdit *txtHost = nullptr;
    QLineEdit *txtPort = nullptr;
    QLineEdit *txtPW = nullptr;
    std::array<QPushButton *, 2> cmdAddUpdate{}; // 0 Cancel, 1 Add/Update
    std::array<QLabel *, 3> lblDisp{};
    QLabel *lblLocationCaption = nullptr;

    // The panel adds a site (true) or updates the site it was opened for (false).
    bool AddMode = false;
    // Opening the panel in update mode disconnected the site: Cancel connects it again.
    bool ReconnectOnCancel = false;

    // Opens the panel to add a site.
    void openForAdd();
    // Opens the panel for the site of the current row (update mode).
    void openForUpdate();
    // Opens the panel for the current row with the password field marked, when it is not open yet.
    void askForPassword();
    // The buttons: 1 Add/Update, 0 Cancel.
    void cmdAddUpdate_Click(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFields();
    void buildButtons();
    void show();
    void close();
    // The panel follows this site until it closes (none: add mode).
    void follow(SiteState *site);
    // The panel's site went (a workspace load, Remove Location, the end) or a workspace load began:
    // the panel closes without acting.
    void abandon();
    void centreInWindow();
    bool fieldKey(QLineEdit *field, int key);

    QWidget *m_client;
    QWidget *m_siteList;
    std::function<SiteLine *()> m_currentRow;
    // The site of an update panel, followed until the panel closes.
    QPointer<SiteState> m_site;
    QMetaObject::Connection m_siteGoes;
};
