// The monitor window of one site. Besides showing the site it holds the site's connection state
// (key, unit password, access level, connected flag, poll counter, time-out count) and owns the
// site's request queue QueObj and its two timers. A window is created with its site and loads
// (creates its controls and its request queue) at the first use of one of them.
#pragma once
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

class AlarmStates;
class Channel;
class INETThread;
class LED;
class QPushButton;
class RelayBox;
class SoftwareLogCycle;
class WinTimer;

class frmMeter : public QWidget
{
    Q_OBJECT
public:
    explicit frmMeter(QWidget *parent = nullptr);
    ~frmMeter() override;

    // Loading runs once, at the first use of a control; unloading (by the program, at a workspace
    // load or at exit) releases the request queue and with it the site's request object.
    bool IsLoaded() const { return m_loaded; }
    void Load();
    void Unload();

    // Access level of the current log-in: 0 none, 1 reader, 2 controller, 3 admin.
    qint16 accLevel() const { return m_accLevel; }
    void setAccLevel(qint16 level);
    QString accPW() const { return m_accPW; }
    void setAccPW(const QString &pw) { m_accPW = pw; }
    // A stored password that this user cannot unprotect, kept as the workspace held it: it is saved
    // back unchanged while accPW stays empty (the site then asks for its password).
    QString KeptPW;
    bool Connected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }
    // The site key "host:port"; setting it does not change the caption.
    QString HostPortIDx() const { return m_hostPortIDx; }
    void setHostPortIDx(const QString &key);
    qint16 LblUpdateCounter() const { return m_lblUpdateCounter; }
    void setLblUpdateCounter(qint16 n) { m_lblUpdateCounter = n; }
    quint8 timeoutCnt() const { return m_timeoutCnt; }
    void setTimeoutCnt(quint8 n) { m_timeoutCnt = n; }

    // The index of the window's site as the notification pass last saw it (0 until its first tick).
    qint16 SiteIDx = 0;
    // The index of the window's site now, looked up from its key; -1 when the site is gone. The
    // relay commands and the log cycle use this at each use.
    qint16 CurrentSiteIndex() const;

    qint16 LogInterval = 0;
    qint16 LogCounter = 0;
    QDateTime LastPrinted;
    QDateTime LastEmailed;
    bool Disconnecting = false;

    // Clears and disables the widgets; captions, scales and states keep their values.
    void ResetLocation();
    // Starts, restarts or stops the software-log cycle: newInterval 0 stops the timer and keeps
    // LogInterval; otherwise restartLog sets LogCounter to 0, LogInterval takes newInterval and
    // the timer runs.
    void SetLoggingParams(bool restartLog, qint16 newInterval);
    // One notification pass in disconnecting mode (filled by the notification subsystem).
    void DisconnectNotify();
    // Takes a software-log entry at once and runs the rest of a log-cycle tick.
    void cmdLogNow_Click();
    // The window's software-log cycle (created at its first use).
    SoftwareLogCycle *logCycle();

    // Controls; each use loads the window.
    INETThread *QueObj();
    WinTimer *tmrProcessEmails();
    WinTimer *tmrLogTMR();
    QPushButton *cmdLogNow();
    // The gauges of channels 1-4 (index 0-3), the custom LEDs and the external inputs (index 0-1);
    // null for an index out of range.
    Channel *CH(int index);
    LED *ledCust(int index);
    LED *ledExt(int index);
    RelayBox *Relays();
    ::AlarmStates *AlarmStates();

    // The window's outer rectangle (position and size with its frame) in twips, as the workspace
    // file keeps it. While the window is hidden it is where the window stood when last shown, or
    // where it was last placed.
    QRect WindowRectTwips() const;
    // Places the window's outer rectangle, in twips; the window is shown there from then on.
    void SetWindowRectTwips(const QRect &twips);

    // Relay commands of the relay panel's rows 0-5; each queues one unit command on QueObj.
    void Relays_LeftClickLatch(qint16 bIndex);
    void Relays_LeftClickMom(qint16 bIndex);
    void Relays_SetLockState(qint16 bIndex, bool bState);

signals:
    // The notification pass of the site (the notification subsystem connects to it); SiteIDx has
    // been refreshed from the key before it is raised.
    void notificationTick();
    // A tick of the software-log cycle has run.
    void logCycleTick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Load();
    void Form_Resize();
    void resizeOuterTwips(int widthTwips, int heightTwips);
    void tmrProcessEmails_Timer();
    void tmrLogTMR_Timer();
    void queueRelayCommand(const QString &query, const QString &comment);

    bool m_loaded = false;
    bool m_unloading = false;
    qint16 m_accLevel = 0;
    QString m_accPW;
    bool m_connected = false;
    QString m_hostPortIDx;
    qint16 m_lblUpdateCounter = 0;
    quint8 m_timeoutCnt = 0;

    INETThread *m_queObj = nullptr;
    WinTimer *m_tmrProcessEmails = nullptr;
    WinTimer *m_tmrLogTMR = nullptr;
    QPushButton *m_cmdLogNow = nullptr;
    std::array<Channel *, 4> m_ch{};
    std::array<LED *, 2> m_ledCust{};
    std::array<LED *, 2> m_ledExt{};
    RelayBox *m_relays = nullptr;
    ::AlarmStates *m_alarmStates = nullptr;
    // Where the window's frame stands on the screen, kept across hiding (pixels); empty until the
    // window was shown or placed.
    QRect m_frameRect;
    // The outer size the window was given (pixels), applied again once its frame is known.
    QSize m_outerSize;
    SoftwareLogCycle *m_logCycle = nullptr;
};
