/*
 * Builds and runs the main window. The constructor creates the site list, the event list, the site
 * panel, the status-bar panels and the poll timer, and registers the window as the event-list sink
 * and as the window MainForm() returns. Form_Load picks and loads the start-up workspace. After
 * that, each tmrDownload tick visits one monitor window in Meters and queues a login, a full
 * refresh or a data download for its site. The site panel opens in update mode over the disabled
 * site list and closes through cmdAddUpdate_Click. The free row helpers reach lstDisplay through
 * MainForm(), and most of their writes block the list's signals so they never reach the check-box
 * handler.
 */
#include "frmMain.h"

#include "INETThread.h"
#include "WinTimer.h"
#include "frmMeter.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modRequests.h"
#include "modSites.h"
#include "modWait.h"
#include "modWorkspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Sizes below are written in twips and divided by this; for example, the Host:Port column is 2450
// / 15 = 163 pixels wide.
constexpr int TwipsPerPixel = 15;
const QString FormName = QStringLiteral("frmMain");
// A guarded pointer turns null by itself when the window is destroyed, so MainForm() and the row
// helpers then return null instead of a dangling pointer.
QPointer<frmMain> g_mainForm;

// Passes an error to TrapError as raised in a form named frmMain, with the given procedure name
// and line.
void trap(int number, const QString &description, const char *procedure, int line)
{
    TrapError(number, description, QString::fromLatin1(procedure), QStringLiteral("Form"), FormName, line);
}

// Draws a 16x16 transparent picture with an antialiased disc of the given colour and a dark grey
// rim. The half-pixel offset puts the one-pixel rim on pixel centres.
QIcon statusIcon(const QColor &colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QColor(64, 64, 64));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pm);
}

// The time of an event-list row as the system's own time format shows it.
QString rowTime()
{
    // Drops every 't' (the time-zone field) from the long format and closes the double blank this
    // leaves. For example, "HH:mm:ss t" becomes "HH:mm:ss" once trimmed.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    return QLocale::system().toString(QTime::currentTime(), format.trimmed());
}

// The item data role under which SetRowIcon keeps the icon key of column 0, so RowIcon can return
// the key by name rather than the picture.
constexpr int IconRole = Qt::UserRole + 1;
} // namespace

frmMain *MainForm()
{
    return g_mainForm.data();
}

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(FormName);
    g_mainForm = this;
    buildControls();
    // The sink looks the window up again through MainForm() at each call instead of capturing
    // this, so a message sent after the window is gone is simply dropped.
    SetEventListSink([](const QString &src, const QString &msg, bool replaceLast) {
        if (frmMain *f = MainForm())
            f->PrintMsg(src, msg, replaceLast);
    });
}

frmMain::~frmMain()
{
    // Only the registered window clears the sink, so destroying some other frmMain does not cut
    // off the current one.
    if (g_mainForm == this)
        SetEventListSink({});
}

void frmMain::buildControls()
{
    // Each icon is drawn once and looked up by key through imgStatus; an unknown key gives a null
    // icon.
    m_icons.insert(QStringLiteral("green"), statusIcon(QColor(0, 176, 0)));
    m_icons.insert(QStringLiteral("yellow"), statusIcon(QColor(240, 210, 0)));
    m_icons.insert(QStringLiteral("red"), statusIcon(QColor(220, 0, 0)));
    m_icons.insert(QStringLiteral("black"), statusIcon(QColor(0, 0, 0)));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 3, 4, 4);

    lstDisplay = new QTreeWidget(central);
    lstDisplay->setObjectName(QStringLiteral("lstDisplay"));
    lstDisplay->setRootIsDecorated(false);
    lstDisplay->setFont(QFont(QStringLiteral("Verdana"), 9));
    struct Column
    {
        const char *key;
        const char *caption;
        int twips;
    };
    // Each column carries a key that the row helpers resolve through GetColumnIndex, so other code
    // finds a cell by key rather than by position. The caption and twips values are for display
    // only.
    static const Column columns[] = {
        {"host", "Host:Port", 2450}, {"name", "Name", 1650},    {"ch1", "CH1", 1500},
        {"ch2", "CH2", 1500},        {"ch3", "CH3", 1500},      {"ch4", "CH4", 1500},
        {"cust", "Custom", 1000},    {"ext", "External", 1000}, {"relays", "Relay States", 1650},
        {"status", "Status", 3060}};
    lstDisplay->setColumnCount(int(std::size(columns)));
    QStringList captions;
    for (const Column &c : columns)
        captions << QString::fromLatin1(c.caption);
    lstDisplay->setHeaderLabels(captions);
    for (int i = 0; i < int(std::size(columns)); ++i) {
        SetColumnKey(lstDisplay, i, QString::fromLatin1(columns[i].key));
        lstDisplay->setColumnWidth(i, columns[i].twips / TwipsPerPixel);
    }
    // Only column 0 holds the check box, so only changes there reach the check handler.
    connect(lstDisplay, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (column == 0)
            lstDisplay_ItemCheck(item);
    });
    // The current row is kept as a persistent index, so SelItem returns null instead of a dangling
    // item once that row is removed.
    connect(lstDisplay, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { SetSelItem(current); });
    layout->addWidget(lstDisplay, 1);

    lstLog = new QTreeWidget(central);
    lstLog->setObjectName(QStringLiteral("lstLog"));
    lstLog->setRootIsDecorated(false);
    lstLog->setColumnCount(3);
    lstLog->setHeaderHidden(true);
    lstLog->setToolTip(
        QStringLiteral("Displays information/warnings in the following format:  Time   Source   Message"));
    // Column 0 has no key; PrintMsg writes the time there by position.
    SetColumnKey(lstLog, 1, QStringLiteral("src"));
    SetColumnKey(lstLog, 2, QStringLiteral("msg"));
    lstLog->setColumnWidth(0, 1300 / TwipsPerPixel);
    lstLog->setColumnWidth(1, 2000 / TwipsPerPixel);
    // 1500 / 15 gives a fixed height of 100 pixels.
    lstLog->setFixedHeight(1500 / TwipsPerPixel);
    layout->addWidget(lstLog);

    // The site panel lies over the (then disabled) site list while it is open.
    picLocation = new QFrame(central);
    picLocation->setObjectName(QStringLiteral("picLocation"));
    picLocation->setFrameShape(QFrame::Panel);
    picLocation->setAutoFillBackground(true);
    auto *panelLayout = new QVBoxLayout(picLocation);
    lblLocationCaption = new QLabel(picLocation);
    lblLocationCaption->setObjectName(QStringLiteral("lblLocationCaption"));
    panelLayout->addWidget(lblLocationCaption);
    static const char *const labels[3] = {"Host:", "Port:", "Password:"};
    // The loop makes each label and its edit in the order Host, Port, Password, label first. The
    // array holds the member addresses so the loop can assign the members themselves.
    std::array<QLineEdit **, 3> edits{&txtHost, &txtPort, &txtPW};
    static const char *const editNames[3] = {"txtHost", "txtPort", "txtPW"};
    for (int i = 0; i < 3; ++i) {
        lblDisp[i] = new QLabel(QString::fromLatin1(labels[i]), picLocation);
        lblDisp[i]->setObjectName(QStringLiteral("lblDisp%1").arg(i));
        *edits[i] = new QLineEdit(picLocation);
        (*edits[i])->setObjectName(QString::fromLatin1(editNames[i]));
        panelLayout->addWidget(lblDisp[i]);
        panelLayout->addWidget(*edits[i]);
    }
    txtPW->setEchoMode(QLineEdit::Password);
    // Index 0 is Cancel and index 1 is OK; cmdAddUpdate_Click tells the two apart by this index.
    static const char *const buttons[2] = {"Cancel", "OK"};
    for (int i = 0; i < 2; ++i) {
        cmdAddUpdate[i] = new QPushButton(QString::fromLatin1(buttons[i]), picLocation);
        cmdAddUpdate[i]->setObjectName(QStringLiteral("cmdAddUpdate%1").arg(i));
        connect(cmdAddUpdate[i], &QPushButton::clicked, this, [this, i] { cmdAddUpdate_Click(i); });
        panelLayout->addWidget(cmdAddUpdate[i]);
    }
    // Sized to its contents here; mnuUpdate_Click sizes and places it again each time the panel
    // opens.
    picLocation->adjustSize();
    picLocation->hide();

    setCentralWidget(central);

    MsgBar = statusBar();
    MsgBar->setObjectName(QStringLiteral("MsgBar"));
    MsgBar->setFont(QFont(QStringLiteral("Arial"), 8));
    struct Panel
    {
        const char *key;
        const char *tip;
        int stretch;
    };
    // The log panel takes all free width (stretch 1), while the others keep their size hint.
    // MsgBarPanel finds each panel by its key.
    static const Panel panels[] = {{"log", "Notifications (Double-click to view Log History)", 1},
                                   {"qsize", "Pakets in queue", 0},
                                   {"date", "Current system date", 0},
                                   {"time", "Current system time", 0}};
    for (const Panel &p : panels) {
        auto *label = new QLabel(MsgBar);
        label->setObjectName(QStringLiteral("MsgBar_") + QString::fromLatin1(p.key));
        label->setToolTip(QString::fromLatin1(p.tip));
        MsgBar->addPermanentWidget(label, p.stretch);
        m_panels.insert(QString::fromLatin1(p.key), label);
    }
    auto *clock = new QTimer(this);
    auto showClock = [this] {
        m_panels.value(QStringLiteral("date"))
            ->setText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        m_panels.value(QStringLiteral("time"))
            ->setText(QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat));
    };
    connect(clock, &QTimer::timeout, this, showClock);
    clock->start(1000);
    // Fills the date and time at once instead of leaving them blank until the first tick a second
    // later.
    showClock();

    // The poll timer is enabled from the start with no interval; start-up gives it the interval.
    tmrDownload = new WinTimer(this, 0, true);
    tmrDownload->setObjectName(QStringLiteral("tmrDownload"));
    connect(tmrDownload, &WinTimer::timeout, this, &frmMain::tmrDownload_Timer);

    // 12960 x 5500 twips gives 864 x 366 pixels by integer division.
    resize(12960 / TwipsPerPixel, 5500 / TwipsPerPixel);
    SetFormBackColor(this, 0xFFE0D0);
}

QTreeWidgetItem *frmMain::SelItem() const
{
    // An index made invalid by the removal of its row gives null here.
    if (!m_selItem.isValid())
        return nullptr;
    return lstDisplay->itemFromIndex(m_selItem);
}

void frmMain::SetSelItem(QTreeWidgetItem *item)
{
    // A null item clears the current row.
    m_selItem = item ? QPersistentModelIndex(lstDisplay->indexFromItem(item)) : QPersistentModelIndex();
}

void frmMain::PrintMsg(const QString &src, const QString &msg, bool replaceLast)
{
    // The log panel always shows the latest message with its time and source, for example
    // "12:05:09 [Sites]: Connected" with the locale's time separator. An empty message blanks the
    // panel.
    if (QLabel *panel = MsgBarPanel(QStringLiteral("log")))
        panel->setText(msg.isEmpty() ? QString()
                                     : FormatTime(QDateTime::currentDateTime(), QStringLiteral("HH:NN:SS")) +
                                           QStringLiteral(" [") + src + QStringLiteral("]: ") + msg);
    // A message without a source reaches only the status bar, never the event list.
    if (msg.isEmpty() || src.isEmpty())
        return;
    // The top row is dropped once more than 100 rows are held, so after the add the list settles
    // at 101 rows at most.
    if (lstLog->topLevelItemCount() > 100)
        delete lstLog->takeTopLevelItem(0);
    const int srcCol = GetColumnIndex(lstLog, QStringLiteral("src"));
    const int msgCol = GetColumnIndex(lstLog, QStringLiteral("msg"));
    const int count = lstLog->topLevelItemCount();
    if (count > 0) {
        QTreeWidgetItem *last = lstLog->topLevelItem(count - 1);
        // A message that begins the last row's text, or a call with replaceLast set, overwrites
        // that row instead of adding a new one. A repeated "Connecting..." only refreshes the
        // row's time, and "Conn" after "Connecting" also replaces it.
        if (last->text(msgCol).startsWith(msg) || replaceLast) {
            last->setText(0, rowTime());
            last->setText(msgCol, msg);
            last->setText(srcCol, src);
            return;
        }
    }
    auto *row = new QTreeWidgetItem(lstLog);
    row->setText(0, rowTime());
    row->setText(msgCol, msg);
    row->setText(srcCol, src);
    lstLog->scrollToItem(row);
}

void frmMain::UpdateQueueInformation(qint16 n, const INETThread *queue)
{
    // Shows, for example, "Que: 5 " with a trailing blank.
    if (QLabel *panel = MsgBarPanel(QStringLiteral("qsize")))
        panel->setText(QStringLiteral("Que: ") + QString::number(n) + QLatin1Char(' '));
    // Only a Submit-all run of this queue's site shows on the settings window; looking for that
    // window among every window of the program costs time with many sites, so it is done only then.
    if (!queue || !(queue->SubmitAllPending(INETThread::LabelsRun) ||
                    queue->SubmitAllPending(INETThread::SettingsRun) ||
                    queue->SubmitAllPending(INETThread::SequencesRun)))
        return;
    if (!IsFormLoaded(QStringLiteral("frmSettings")))
        return;
    QWidget *settings = nullptr;
    // If several top-level widgets are named frmSettings, the last one found is used.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmSettings"))
            settings = w;
    if (!settings)
        return;
    static const char *const names[3] = {"cmdLblSubmitAll", "cmdSetSubmitAll", "cmdSeqSubmitAll"};
    static const char *const captions[3] = {"Submit all labels", "Submit all settings",
                                            "Submit all sequences"};
    // Each run whose Submit-all is pending gets its button caption set. While two or more packets
    // wait, it reads, for example, "Processing #3"; otherwise it gets its plain caption back.
    for (int run = 0; run < 3; ++run) {
        if (!queue->SubmitAllPending(static_cast<INETThread::SubmitAllRun>(run)))
            continue;
        if (auto *b = settings->findChild<QPushButton *>(QString::fromLatin1(names[run])))
            b->setText(n >= 2 ? QStringLiteral("Processing #") + QString::number(n)
                              : QString::fromLatin1(captions[run]));
    }
}

void frmMain::Form_Load()
{
    // A workspace that could not be loaded leaves an empty, unmodified list under its name.
    auto loadOrShowName = [] {
        if (!ProcessWorkSpaceLoad()) {
            WorkspaceModified = false;
            UpdateMainCaption();
        }
    };
    // A workspace file that is already set and exists is loaded as it is; otherwise the LoadOPT
    // option decides.
    if (FileExists(WorkspaceFile)) {
        loadOrShowName();
    } else {
        // LoadOPT 1 reopens the file of the last run (closeEvent writes LoadLASTFILE) and 2 opens
        // a fixed file. Any other value, including unreadable text (which reads as 0), loads
        // nothing.
        LoadOPT =
            ToWhole<quint8>(ReadNumber(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadOPT"))))
                .value_or(0);
        if (LoadOPT == 1)
            WorkspaceFile = ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"));
        else if (LoadOPT == 2)
            WorkspaceFile = ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadCONSTFILE"));
        // Existence is checked before the fallback name is set, so Untitled.qvw under the program
        // folder only names a new workspace and is never loaded here.
        const bool load = (LoadOPT == 1 || LoadOPT == 2) && FileExists(WorkspaceFile);
        if (WorkspaceFile.isEmpty())
            WorkspaceFile = ProgramFolder() + QStringLiteral("/Untitled.qvw");
        if (load) {
            loadOrShowName();
        } else {
            WorkspaceModified = false;
            UpdateMainCaption();
        }
    }
    // The first row becomes current so the site commands have a row to act on.
    if (lstDisplay->topLevelItemCount() > 0) {
        lstDisplay->setCurrentItem(lstDisplay->topLevelItem(0));
        SetSelItem(lstDisplay->topLevelItem(0));
    }
}

void frmMain::tmrDownload_Timer()
{
    // A tick that arrives while another is still running is dropped rather than nested.
    if (m_inPollTick)
        return;
    m_inPollTick = true;
    // Meters can change size between ticks, so the index is checked before use.
    if (PollIndex >= 0 && PollIndex < Meters.size()) {
        const frmMeter *visited = Meters[PollIndex];
        // The window's site row is found again by key and the meter index is taken from that row's
        // text, so a removed or unchecked site is skipped.
        QTreeWidgetItem *row = visited ? FindSiteRow(visited->HostPortIDx()) : nullptr;
        if (row && RowChecked(row)) {
            const qint16 idx = Host2Index(RowText(row));
            if (frmMeter *meter = MeterAt(idx)) {
                // At access level 0, a site with a stored password gets a login. Without one, and
                // while no panel is already open, the site panel opens on that row with the
                // password field marked red.
                if (meter->accLevel() == 0) {
                    if (!meter->accPW().isEmpty()) {
                        doLogin(idx);
                    } else if (!picLocation->isVisible()) {
                        SetSelItem(row);
                        mnuUpdate_Click();
                        if (txtPW->isVisible()) {
                            txtPW->setFocus();
                            txtPW->setStyleSheet(QStringLiteral("background-color: #FF0000;"));
                        }
                    }
                } else if (meter->LblUpdateCounter() >= 30) {
                    downloadLabels(idx);
                    downloadSettings(idx);
                    downloadAlarmData(idx);
                    // The counter is written through a fresh MeterAt lookup, so it is skipped when
                    // no window is found at idx after the downloads.
                    if (frmMeter *m = MeterAt(idx))
                        m->setLblUpdateCounter(0);
                } else {
                    downloadData(idx);
                    if (frmMeter *m = MeterAt(idx))
                        m->setLblUpdateCounter(static_cast<qint16>(m->LblUpdateCounter() + 1));
                }
            }
        }
    }
    // Wraps to 0 past the last window. With Meters empty, size() - 1 is -1, so the index returns
    // to 0 on every tick.
    ++PollIndex;
    if (PollIndex > Meters.size() - 1)
        PollIndex = 0;
    m_inPollTick = false;
}

void frmMain::mnuUpdate_Click()
{
    QTreeWidgetItem *row = SelItem();
    if (!row)
        return;
    // The site is disconnected while it is edited; ReconnectOnCancel remembers to connect it again
    // if the operator cancels.
    AddMode = false;
    ReconnectOnCancel = RowChecked(row);
    if (ReconnectOnCancel)
        DisconnectLocation(row);
    const QString key = RowText(row);
    // The key is split at its last colon, so "meter1:502" gives host "meter1" and port "502". A
    // key without a colon fills only the host.
    const qsizetype colon = key.lastIndexOf(QLatin1Char(':'));
    txtHost->setText(colon < 0 ? key : key.left(colon));
    txtPort->setText(colon < 0 ? QString() : key.mid(colon + 1));
    // The password is never shown back; the field always starts empty.
    txtPW->clear();
    lblLocationCaption->setText(QStringLiteral("Update Location"));
    lstDisplay->setEnabled(false);
    picLocation->adjustSize();
    // Centres the panel over the list horizontally, 20 pixels below its top edge.
    picLocation->move(lstDisplay->x() + (lstDisplay->width() - picLocation->width()) / 2,
                      lstDisplay->y() + 20);
    picLocation->setEnabled(true);
    picLocation->show();
    picLocation->raise();
}

void frmMain::cmdAddUpdate_Click(int index)
{
    // On OK, the port is rewritten from its leading number, or set to 0 when no whole number can
    // be read. For example, "502abc" becomes "502".
    if (index == 1) {
        const QString host = txtHost->text();
        const QString port = QString::number(ToWhole<qint32>(ReadNumber(txtPort->text())).value_or(0));
        if (AddMode) {
            CreateLocation(host, port, txtPW->text());
        } else if (QTreeWidgetItem *row = SelItem()) {
            UpdateLocation(Host2Index(RowText(row)), host, port, txtPW->text());
        }
        ReconnectOnCancel = false;
    } else if (ReconnectOnCancel) {
        if (QTreeWidgetItem *row = SelItem())
            ConnectLocation(row);
        ReconnectOnCancel = false;
    }
    // Both buttons end here: the red mark is removed, the panel hidden and the list enabled again.
    closePanel();
}

void frmMain::closePanel()
{
    txtPW->setStyleSheet(QString());
    picLocation->hide();
    lstDisplay->setEnabled(true);
}

void frmMain::lstDisplay_ItemCheck(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Any toggle also clears a Timed Out status and resets the access level to 0, so the next poll
    // visit treats the site as needing a login.
    if (RowChecked(item))
        ConnectLocation(item);
    else
        DisconnectLocation(item);
    const QString key = RowText(item);
    // The row is found again by key, since connecting or disconnecting may rebuild the list and
    // leave item stale.
    if (QTreeWidgetItem *row = FindSiteRow(key)) {
        if (RowCell(row, QStringLiteral("status")).contains(QLatin1String("Timed Out")))
            SetRowCell(row, QStringLiteral("status"), QString());
    }
    if (frmMeter *meter = MeterAt(Host2Index(key)))
        meter->setAccLevel(0);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The shutdown runs once. The first close event does the work, a close that arrives while it
    // runs is ignored, and once m_closed is set later events are accepted.
    if (m_closed) {
        event->accept();
        return;
    }
    if (m_closing) {
        event->ignore(); // the shutdown is already running
        return;
    }
    m_closing = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintMsg(AppTitle, QStringLiteral("Terminating processes.  Please wait..."), false);
    AppClosing = true;
    tmrDownload->setEnabled(false);
    // Saved before the other windows close and before the site table is discarded. The file name
    // is then kept as LoadLASTFILE for LoadOPT 1 at the next start.
    ProcessWorkSpaceSave();
    WriteIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), WorkspaceFile);
    const QPointer<frmMain> self(this);
    // Monitor windows (frmMeter) are left open here; every other visible top-level window is asked
    // to close.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w->objectName() != QLatin1String("frmMeter") && w->isVisible())
            w->close();
    }
    Wait(2000);
    // Closing the other windows and waiting two seconds can run events that destroy this window;
    // if so, nothing more of it is touched.
    if (!self)
        return;
    DiscardSiteTable();
    QApplication::restoreOverrideCursor();
    m_closed = true;
    event->accept();
}

// --- Row helpers ------------------------------------------------------------------------------

QTreeWidgetItem *FindSiteRow(const QString &key)
{
    frmMain *f = MainForm();
    if (!f)
        return nullptr;
    // A linear scan, so among keys that differ only in case the first row wins.
    for (int i = 0; i < f->lstDisplay->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = f->lstDisplay->topLevelItem(i);
        if (row->text(0).compare(key, Qt::CaseInsensitive) == 0)
            return row;
    }
    return nullptr;
}

QTreeWidgetItem *AddSiteRow(const QString &text)
{
    frmMain *f = MainForm();
    if (!f)
        return nullptr;
    // Signals are blocked so that setting the check box of the new row does not run the check
    // handler and connect the site.
    const QSignalBlocker block(f->lstDisplay);
    auto *row = new QTreeWidgetItem(f->lstDisplay);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setText(0, text);
    row->setCheckState(0, Qt::Unchecked);
    return row;
}

QString RowText(const QTreeWidgetItem *item)
{
    return item ? item->text(0) : QString();
}

void SetRowText(QTreeWidgetItem *item, const QString &text)
{
    if (!item)
        return;
    const QSignalBlocker block(item->treeWidget());
    item->setText(0, text);
}

QString RowCell(const QTreeWidgetItem *item, const QString &columnKey)
{
    if (!item || !item->treeWidget())
        return {};
    // An unknown column key gives empty text here and makes SetRowCell ignore the write.
    const int col = GetColumnIndex(item->treeWidget(), columnKey);
    return col < 0 ? QString() : item->text(col);
}

void SetRowCell(QTreeWidgetItem *item, const QString &columnKey, const QString &text)
{
    if (!item || !item->treeWidget())
        return;
    const int col = GetColumnIndex(item->treeWidget(), columnKey);
    if (col < 0)
        return;
    const QSignalBlocker block(item->treeWidget());
    item->setText(col, text);
}

QString RowIcon(const QTreeWidgetItem *item)
{
    return item ? item->data(0, IconRole).toString() : QString();
}

void SetRowIcon(QTreeWidgetItem *item, const QString &iconKey)
{
    frmMain *f = MainForm();
    if (!item || !f)
        return;
    const QSignalBlocker block(item->treeWidget());
    // The key is stored beside the picture so RowIcon can report the link state by name.
    item->setData(0, IconRole, iconKey);
    item->setIcon(0, f->imgStatus(iconKey));
}

bool RowChecked(const QTreeWidgetItem *item)
{
    // A null item counts as unchecked.
    return item && item->checkState(0) == Qt::Checked;
}

void SetRowChecked(QTreeWidgetItem *item, bool checked)
{
    if (!item)
        return;
    const QSignalBlocker block(item->treeWidget());
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Program-wide entry of the queue length display.
void UpdateQueueInformation(qint16 n, const INETThread *queue)
{
    // Does nothing while no main window exists.
    if (frmMain *f = MainForm())
        f->UpdateQueueInformation(n, queue);
}
