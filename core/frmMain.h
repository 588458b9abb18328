// The main window: the site list lstDisplay (one row per site: text = site key, check box =
// connected, small icon = link state), the event list lstLog, the status bar MsgBar, the poll timer
// tmrDownload with its tick, and the site panel picLocation. Other parts reach the site rows through
// the row helpers below, which find a row by its key and a cell by its column key.
#pragma once
#include <QIcon>
#include <QMainWindow>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>

#include <array>

class INETThread;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class WinTimer;

class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    QTreeWidget *lstDisplay = nullptr;
    QTreeWidget *lstLog = nullptr;
    QStatusBar *MsgBar = nullptr;
    WinTimer *tmrDownload = nullptr;
    // The site panel (filled in by the site panel's own code).
    QFrame *picLocation = nullptr;
    QLineEdit *txtHost = nullptr;
    QLineEdit *txtPort = nullptr;
    QLineEdit *txtPW = nullptr;
    std::array<QPushButton *, 2> cmdAddUpdate{};
    std::array<QLabel *, 3> lblDisp{};
    QLabel *lblLocationCaption = nullptr;

    // Index into Meters of the window the next poll tick visits.
    qint16 PollIndex = 0;
    bool AddMode = false;
    bool ReconnectOnCancel = false;

    // Status icons "green", "yellow", "red", "black".
    QIcon imgStatus(const QString &key) const { return m_icons.value(key); }
    // Status-bar panels "log" and "qsize".
    QLabel *MsgBarPanel(const QString &key) const { return m_panels.value(key); }

    // The current row of the site list, on which the site commands act; null when none.
    QTreeWidgetItem *SelItem() const;
    void SetSelItem(QTreeWidgetItem *item);

    // Event list and queue length, see PrintMsg and UpdateQueueInformation.
    void PrintMsg(const QString &src, const QString &msg, bool replaceLast);
    void UpdateQueueInformation(qint16 n, const INETThread *queue);

    // Chooses and loads the start-up workspace (command line, else the auto-load option).
    void Form_Load();
    // One poll tick: visits the next monitor window and queues what its site needs.
    void tmrDownload_Timer();
    // Opens the site panel for the current row (update mode).
    void mnuUpdate_Click();
    // The operator ticked or cleared a row's check box.
    void lstDisplay_ItemCheck(QTreeWidgetItem *item);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void cmdAddUpdate_Click(int index);
    void closePanel();

    QMap<QString, QIcon> m_icons;
    QMap<QString, QLabel *> m_panels;
    QPersistentModelIndex m_selItem;
    bool m_inPollTick = false;
    bool m_closing = false;
    bool m_closed = false;
};

// The one main window while it exists.
frmMain *MainForm();

// Row helpers of the site list. A row pointer is valid only until the next yield (a workspace load
// rebuilds the list): hold the key and find the row again.
QTreeWidgetItem *FindSiteRow(const QString &key); // first row whose text equals key without case
QTreeWidgetItem *AddSiteRow(const QString &text);
QString RowText(const QTreeWidgetItem *item);
void SetRowText(QTreeWidgetItem *item, const QString &text);
QString RowCell(const QTreeWidgetItem *item, const QString &columnKey);
void SetRowCell(QTreeWidgetItem *item, const QString &columnKey, const QString &text);
QString RowIcon(const QTreeWidgetItem *item);
void SetRowIcon(QTreeWidgetItem *item, const QString &iconKey);
bool RowChecked(const QTreeWidgetItem *item);
// Sets the check box without running the operator's check-box handler.
void SetRowChecked(QTreeWidgetItem *item, bool checked);
