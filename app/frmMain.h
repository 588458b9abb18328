// The main window: the site list lstDisplay (one row per site: text = site key, check box =
// connected, small icon = link state), the event list lstLog, the status bar MsgBar, the menus that
// run every site and workspace command, and the site panel picLocation with which a site is added
// or its host, port and password changed. The site list is a view of the site table's lines
// (SiteListModel), the event list follows the core's EventList; the poll timer tmrDownload is the
// core's.
#pragma once
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>

#include "MainWindowPort.h"
#include "SiteCommands.h"
#include "SitePanel.h"
#include "SystemServices.h"
#include "WindowFactories.h"

#include <array>
#include <functional>

class SiteState;
class SiteTable;
struct SiteLine;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class QTreeView;
class QTreeWidget;
class SiteListModel;
class EventListPanel;
class WorkspaceCommands;
class WinTimer;

class frmMain : public QMainWindow, public MainWindowPort
{
    Q_OBJECT
public:
    // A window over the program's site table, or over the table it is given.
    explicit frmMain(QWidget *parent = nullptr);
    explicit frmMain(SiteTable &sites, QWidget *parent = nullptr);
    ~frmMain() override;

    QTreeView *lstDisplay = nullptr;
    QTreeWidget *lstLog = nullptr;
    QStatusBar *MsgBar = nullptr;
    WinTimer *tmrDownload = nullptr;

    // The site panel picLocation with its fields and buttons.
    SitePanel *sitePanel() const { return m_sitePanel; }

    // Menus; mnuLocations also pops up over the site list, mnuLog (never in the menu bar) over the
    // event list.
    QMenu *mnuFile = nullptr;
    QMenu *mnuLocations = nullptr;
    QMenu *mnuNotify = nullptr;
    QMenu *mnuHelp = nullptr;
    QMenu *mnuLog = nullptr; // the event list's, as the three below
    QAction *mnuLoad = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuSaveAs = nullptr;
    QAction *mnuOptions = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuDetails = nullptr;
    QAction *mnuAdd = nullptr;
    QAction *mnuUpdate = nullptr;
    QAction *mnuRemove = nullptr;
    QAction *mnuSettings = nullptr;
    QAction *mnuLogNow = nullptr;
    QAction *mnuOpenLog = nullptr;
    QAction *mnuConnect = nullptr;
    QAction *mnuEmails = nullptr;
    QAction *mnuViewHelp = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *mnuLogClear = nullptr;
    QAction *mnuLogSaveAs = nullptr;
    QAction *mnuLogHide = nullptr;

    // The workspace reader and writer the File menu, the start and the shutdown run (tests put
    // their own in place to watch the calls).
    std::function<bool()> WorkspaceLoad;
    std::function<bool()> WorkspaceSave;

    // Status icons "green", "yellow", "red", "black".
    QIcon imgStatus(const QString &key) const { return m_icons.value(key); }
    // Status-bar panels "log" and "qsize".
    QLabel *MsgBarPanel(const QString &key) const { return m_panels.value(key); }

    // The current row of the site list, on which the site commands act; null when none.
    SiteLine *SelItem() const;
    void SetSelItem(const SiteLine *row);
    // The list's model, the index of the list row that shows a site's line (invalid when none),
    // and the line a list row shows (null when none).
    SiteListModel *siteList() const { return m_siteList; }
    QModelIndex IndexOf(const SiteLine *line) const;
    SiteLine *LineAt(const QModelIndex &index) const;

    // Sizes the window, chooses and loads the start-up workspace (command line, else the auto-load
    // option), selects the first row and installs the window's size limits.
    void Form_Load();
    // Lays the two lists out in the client area (nothing while minimised).
    void Form_Resize();
    // Opens the site panel to add a site.
    void mnuAdd_Click();
    // Opens the site panel for the current row (update mode); the poll tick calls it too.
    void mnuUpdate_Click();
    // Opens the site panel for the site of that row, asking for its password.
    void AskForPassword(const QString &rowKey);
    // Shows the master e-mail list window, modeless.
    void mnuEmails_Click() { SiteCommands::mnuEmails_Click(); }

    // The event list's export: one line per row, time, tab, source, tab, message, CR LF, in the
    // program's single-byte code page. False when the file could not be written.
    bool ExportEventList(const QString &path);

    // What the site core and the other windows ask of the main window (see MainWindowPort).
    void toFront() override;
    void promptForPassword(const QString &rowKey) override { AskForPassword(rowKey); }
    void showNormalPointer() override { unsetCursor(); }
    void showBusyPointer() override { setCursor(Qt::WaitCursor); }
    void setSiteListEnabled(bool enabled) override;
    void showEmailList() override { mnuEmails_Click(); }
    std::optional<WindowRectParts> outerRect() const override;
    void applyOuterRect(const WindowRectParts &parts) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void buildStatusBar();
    void SelItemChanged();
    // The status-bar panel "qsize" shows the length of the queue that changed last, at most once
    // per QueuePanelInterval.
    void showQueueLength(qint16 n);
    void setQueuePanel(qint16 n);

    void mnuOptions_Click();
    void mnuConnect_Click();
    void mnuViewHelp_Click();
    void mnuAbout_Click();

    // False when the operator kept the program open.
    bool Form_QueryUnload();
    void stayOpen();
    // The open windows that hold edits store them, staying open.
    void storeOpenEdits();
    void closeOtherWindows();

    void buildSiteList(QWidget *parent);

    QMap<QString, QIcon> m_icons;
    QMap<QString, QLabel *> m_panels;
    QPersistentModelIndex m_selItem;
    // The site table the list shows.
    SiteTable *m_sites = nullptr;
    SiteListModel *m_siteList = nullptr;
    SitePanel *m_sitePanel = nullptr;
    EventListPanel *m_eventList = nullptr;
    WorkspaceCommands *m_workspace = nullptr;
    SiteCommands *m_commands = nullptr;
    bool m_closing = false;
    bool m_closed = false;
    // The queue-length panel: the length last reported, and whether it waits for the interval's end.
    static constexpr int QueuePanelInterval = 250; // ms
    QTimer *m_queueTimer = nullptr;
    qint16 m_queueLength = 0;
    bool m_queuePending = false;
};

// The one main window while it exists.
frmMain *MainForm();

// The web page that Help opens: the key HelpURL of the options file, else the maker's page.
QString HelpAddress();
