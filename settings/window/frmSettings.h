// The settings window of one site: seven pages behind a strip of sliding tabs (with a scroll bar
// for a page taller than its container), and below them the channel and alarm enables, the
// temperature scale, the firmware version, Export and Import of the settings file, and the Close
// button. While it is open the site is offline and the main list is closed; closing it stores the
// pages' settings, connects the site again (with the commands it queued that are still waiting)
// and saves the workspace.
//
// The window holds its site (SettingsSite) and follows it through a change of its key. There is
// one window at a time; opening it again only brings it forward. The pages are classes of their own
// (SettingsPage), each in its own file pair; this file holds the frame, the tabs and scrolling, the
// access restrictions, the display of the site record, the Submit-all buttons' progress and the
// window's load and close.
#pragma once
#include "EditHolder.h"
#include "INETThread.h"
#include "SettingsSite.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <array>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QScrollBar;
class QTimer;
class QToolButton;
class LoggingPage;
class NotificationsPage;
class SettingsPage;

class frmSettings : public QWidget, public EditHolder
{
    Q_OBJECT
public:
    // The window for the site of this key (the main list's current row), loaded now; or the window
    // that is open, only brought forward.
    static frmSettings *Open(const QString &siteKey);
    // The open window, or null.
    static frmSettings *Current();
    ~frmSettings() override;

    // Copies the site record into the pages and the enables, sending nothing to the unit.
    void DisplaySettings();
    // Opens or closes the controls for the access level of the site's last log-in: only an admin
    // edits unit settings; the logging page stays open to every level.
    void SetAdminRestrictions();

    // The notification list (page 2): rebuilt from the site's slots, written back into them.
    void LoadAlarmNotifications();
    void SaveAlarmNotifications();
    // The logging settings (page 6): shown from the site's settings, stored into them.
    void LoadLoggingSettings();
    void SaveLoggingSettings();
    NotificationsPage *Notifications() const { return m_notifications; }
    LoggingPage *Logging() const { return m_logging; }

    SettingsSite &Site() { return m_site; }
    // True only while DisplaySettings copies the record into the controls: the enables' handlers
    // then send nothing.
    bool DisplayingSettings = false;

    // Tabs and pages.
    static constexpr int PageCount = 7;
    std::array<QToolButton *, PageCount> optTabs{};
    std::array<SettingsPage *, PageCount> page{};
    QWidget *pageContainer = nullptr;
    QScrollBar *VScroll = nullptr;
    std::array<QFrame *, 3>
        shOutline{}; // 1 around the pages, 2 around the lower area (0 is the alarms page's)
    qint16 CurrentTab() const;
    // A tab chosen: the page slides in from the right while the shown one slides out.
    void optTabs_Click(int index);
    // The slide of a tab change is running (steps on a timer while the window is visible).
    bool Sliding() const;
    void FinishSlide();
    void VScroll_Change();
    // A page took a new size: the scroll bar follows when it is the page shown (the scrolled place
    // kept where it still exists).
    void PageResized(SettingsPage *page);

    // The lower area.
    std::array<QGroupBox *, 2> fraSettings{}; // "Channel Enables", "Alarm Enables"
    QLabel *lblFWVersion = nullptr;
    QPushButton *cmdImport = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdClose = nullptr;
    void cmdClose_Click();

    // The pages store their settings into the site record as closing does; the window stays open
    // (the close of the program asks before it saves the workspace).
    void StoreEdits() override;

    // A page's Submit-all button (see SettingsPage::SubmitAllButton).
    QPushButton *SubmitAllButton(INETThread::SubmitAllRun run) const { return m_submitAll[run]; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmSettings(const QString &siteKey);
    void buildFrame();
    void layOutTabs();
    // The enables below the pages, inside their frames and wide enough for their captions.
    void layOutLowerArea();
    void Form_Load();
    void Form_QueryUnload();
    // The window's site moved to a new address: the window loads again for it, on its Labels page.
    void siteMoved(const QString &oldKey, const QString &newKey);
    // The window closes after its site left the site list: the user is told which of its edits
    // closing would have stored were not.
    void tellUnstoredEdits();
    void slideStep();
    void setUpScrollBar(bool keepValue = false);

    QString m_openKey;
    SettingsSite m_site;
    NotificationsPage *m_notifications = nullptr;
    LoggingPage *m_logging = nullptr;
    std::array<QPointer<QPushButton>, 3> m_submitAll{};
    bool m_unloaded = false;

    // The running slide: the page leaving, the page coming, the Lefts of the leaving page (twips).
    QTimer *m_slideTimer = nullptr;
    SettingsPage *m_slideOld = nullptr;
    SettingsPage *m_slideNew = nullptr;
    int m_slideIndex = -1;
    QList<int> m_slideSteps;
    int m_slideStep = 0;
};
