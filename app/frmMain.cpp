#include "frmMain.h"

#include "CutTextToolTips.h"
#include "EditHolder.h"
#include "EventList.h"
#include "EventListErrors.h"
#include "EventListPanel.h"
#include "FormHelpers.h"
#include "INETThread.h"
#include "ProcessKill.h"
#include "ProgramOptions.h"
#include "RequestLink.h"
#include "SiteCommands.h"
#include "SiteEvents.h"
#include "SiteListModel.h"
#include "SystemServices.h"
#include "WinColor.h"
#include "WinTimer.h"
#include "WindowFrame.h"
#include "WindowPlacement.h"
#include "WorkspaceCommands.h"
#include "WorkspaceSaving.h"
#include "WorkspaceSession.h"
#include "frmAbout.h"
#include "frmMeter.h"
#include "frmOptions.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modPoll.h"
#include "modResize.h"
#include "modSites.h"
#include "modWait.h"
#include "modWorkspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {
const QString FormName = QStringLiteral("frmMain");
const QString ServerExeName = QStringLiteral("QarnThreadCOM");
QPointer<frmMain> g_mainForm;

// Outer size of the window when it loads, and its smallest size, in twips.
constexpr int StartWidth = 12960;
constexpr int StartHeight = 5500;
constexpr int MinWidth = 7770;
constexpr int MinHeight = 3585;

int px(int twips)
{
    return Twips::toPixels(twips);
}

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

const QString DefaultHelpAddress = QStringLiteral("https://qarn.example/qarnmulti/help");
} // namespace

frmMain *MainForm()
{
    return g_mainForm.data();
}

QString HelpAddress()
{
    const QString configured = ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("HelpURL")).trimmed();
    return configured.isEmpty() ? DefaultHelpAddress : configured;
}

// --- The window -------------------------------------------------------------------------------

frmMain::frmMain(QWidget *parent) : frmMain(ProgramSiteTable(), parent) {}

frmMain::frmMain(SiteTable &sites, QWidget *parent) : QMainWindow(parent), m_sites(&sites)
{
    setObjectName(FormName);
    g_mainForm = this;
    WorkspaceLoad = [] { return ProcessWorkSpaceLoad(); };
    WorkspaceSave = [] { return ProcessWorkSpaceSave(); };
    m_workspace = new WorkspaceCommands(WorkspaceLoad, WorkspaceSave, this);
    buildControls();
    buildMenus();

    // The event list and the caption follow the site core.
    SiteEvents *events = SiteEvents::instance();
    connect(events, &SiteEvents::mainCaptionChanged, this, &QWidget::setWindowTitle);
    connect(events, &SiteEvents::queueLengthChanged, this, [this](qint16 n) { showQueueLength(n); });
    if (!MainCaption().isEmpty())
        setWindowTitle(MainCaption());
}

frmMain::~frmMain() = default;

// --- The lists follow the core ------------------------------------------------------------------

QModelIndex frmMain::IndexOf(const SiteLine *line) const
{
    const int row = line ? m_siteList->rowOf(line->site) : -1;
    return row < 0 ? QModelIndex() : m_siteList->index(row, 0);
}

SiteLine *frmMain::LineAt(const QModelIndex &index) const
{
    SiteState *site = index.isValid() ? m_siteList->siteAt(index.row()) : nullptr;
    return site ? &site->Line : nullptr;
}

void frmMain::buildSiteList(QWidget *parent)
{
    m_siteList = new SiteListModel(
        m_sites, [this](const QString &key) { return imgStatus(key); }, this);
    lstDisplay = new QTreeView(parent);
    lstDisplay->setObjectName(QStringLiteral("lstDisplay"));
    lstDisplay->setRootIsDecorated(false);
    lstDisplay->setUniformRowHeights(true);
    lstDisplay->setItemsExpandable(false);
    lstDisplay->setIconSize(QSize(16, 16));
    lstDisplay->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstDisplay->setSelectionMode(QAbstractItemView::SingleSelection);
    lstDisplay->setFont(QFont(QStringLiteral("Verdana"), 9));
    lstDisplay->setModel(m_siteList);
    lstDisplay->header()->setStretchLastSection(false);
    for (int i = 0; i < SiteListModel::ColumnCount; ++i)
        lstDisplay->setColumnWidth(i, px(SiteListModel::columnTwips(i)));
    connect(m_siteList, &SiteListModel::checkToggled, this, &SiteCommands::lstDisplay_ItemCheck);
    lstDisplay->viewport()->installEventFilter(this);
    lstDisplay->installEventFilter(this);
}

// Moves and sizes the window by its outer frame; a missing part leaves that coordinate as it is.
void frmMain::applyOuterRect(const WindowRectParts &parts)
{
    const QRect outer = WindowPlacement::outerRect(this);
    auto pick = [](const std::optional<qint32> &twips, int current) {
        return twips ? Twips::toPixels(*twips) : current;
    };
    std::optional<QPoint> topLeft;
    std::optional<QSize> size;
    if (parts[0] || parts[1])
        topLeft = QPoint(pick(parts[0], outer.x()), pick(parts[1], outer.y()));
    if (parts[2] || parts[3])
        size = QSize(qMax(0, pick(parts[2], outer.width())), qMax(0, pick(parts[3], outer.height())));
    WindowPlacement::placeOuter(this, topLeft, size);
}

std::optional<WindowRectParts> frmMain::outerRect() const
{
    const QRect r = WindowPlacement::outerRect(this);
    return WindowRectParts{Twips::fromPixels(r.x()), Twips::fromPixels(r.y()), Twips::fromPixels(r.width()),
                           Twips::fromPixels(r.height())};
}

void frmMain::toFront()
{
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void frmMain::setSiteListEnabled(bool enabled)
{
    lstDisplay->setEnabled(enabled);
}

void frmMain::buildControls()
{
    m_icons.insert(QStringLiteral("green"), statusIcon(QColor(0, 176, 0)));
    m_icons.insert(QStringLiteral("yellow"), statusIcon(QColor(240, 210, 0)));
    m_icons.insert(QStringLiteral("red"), statusIcon(QColor(220, 0, 0)));
    m_icons.insert(QStringLiteral("black"), statusIcon(QColor(0, 0, 0)));

    // The client area is laid out by Form_Resize, in twips, not by a layout.
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("frmMainClient"));

    buildSiteList(central);

    buildStatusBar();
    m_eventList = new EventListPanel(central, StartWidth, MsgBarPanel(QStringLiteral("log")), this);
    lstLog = m_eventList->lstLog;
    // The operator sizes the columns: a status or message cut short shows whole on hover.
    ShowCutTextsInToolTips(lstDisplay);
    ShowCutTextsInToolTips(lstLog);
    mnuLog = m_eventList->mnuLog;
    mnuLogClear = m_eventList->mnuLogClear;
    mnuLogSaveAs = m_eventList->mnuLogSaveAs;
    mnuLogHide = m_eventList->mnuLogHide;
    connect(m_eventList, &EventListPanel::visibilityToggled, this, &frmMain::Form_Resize);
    m_commands = new SiteCommands(
        lstDisplay, [this] { return SelItem(); }, this);
    m_sitePanel = new SitePanel(
        central, lstDisplay, [this] { return SelItem(); }, this);
    setCentralWidget(central);
    central->installEventFilter(this);

    // The poll timer is the site core's (enabled from the start with no interval; start-up gives it
    // the interval).
    tmrDownload = PollTimer();
}

void frmMain::buildStatusBar()
{
    MsgBar = statusBar();
    MsgBar->setObjectName(QStringLiteral("MsgBar"));
    MsgBar->setFont(QFont(QStringLiteral("Arial"), 8));
    MsgBar->setSizeGripEnabled(true);
    struct Panel
    {
        const char *key;
        const char *tip;
        int stretch;
    };
    static const Panel panels[] = {{"log", "Notifications (Double-click to view Log History)", 1},
                                   {"qsize", "Pakets in queue", 0},
                                   {"date", "Current system date", 0},
                                   {"time", "Current system time", 0}};
    for (const Panel &p : panels) {
        auto *label = new QLabel(MsgBar);
        label->setObjectName(QStringLiteral("MsgBar_") + QString::fromLatin1(p.key));
        label->setToolTip(QString::fromLatin1(p.tip));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(p.stretch ? 0 : px(1100));
        label->setContentsMargins(3, 0, 3, 0);
        MsgBar->addPermanentWidget(label, p.stretch);
        m_panels.insert(QString::fromLatin1(p.key), label);
    }
    m_panels.value(QStringLiteral("log"))->setMinimumWidth(1); // a long message must not widen the window
    // The queue length changes twice per request: its panel keeps one size, that of its largest
    // text, so a new length repaints the panel and never lays the status bar out again.
    QLabel *qsize = m_panels.value(QStringLiteral("qsize"));
    qsize->setText(QStringLiteral("Que: 99999 "));
    qsize->setFixedSize(qMax(qsize->sizeHint().width(), qsize->minimumWidth()), qsize->sizeHint().height());
    qsize->clear();
    m_queueTimer = new QTimer(this);
    m_queueTimer->setSingleShot(true);
    m_queueTimer->setInterval(QueuePanelInterval);
    connect(m_queueTimer, &QTimer::timeout, this, [this] {
        if (!m_queuePending)
            return;
        m_queuePending = false;
        setQueuePanel(m_queueLength);
        m_queueTimer->start(); // the next change waits for the interval again
    });
    auto *clock = new QTimer(this);
    auto showClock = [this] {
        m_panels.value(QStringLiteral("date"))
            ->setText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        m_panels.value(QStringLiteral("time"))
            ->setText(QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat));
    };
    connect(clock, &QTimer::timeout, this, showClock);
    clock->start(1000);
    showClock();
}

void frmMain::buildMenus()
{
    auto action = [this](QMenu *menu, QAction *&member, const char *name, const QString &caption,
                         const QKeySequence &shortcut, void (frmMain::*handler)()) {
        member = menu->addAction(caption);
        member->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty())
            member->setShortcut(shortcut);
        if (handler)
            connect(member, &QAction::triggered, this, handler);
    };
    auto separator = [](QMenu *menu, const char *name) {
        menu->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    QMenuBar *bar = menuBar();
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    action(mnuFile, mnuLoad, "mnuLoad", QStringLiteral("&Load"), QKeySequence(Qt::CTRL | Qt::Key_L), nullptr);
    action(mnuFile, mnuSave, "mnuSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), nullptr);
    action(mnuFile, mnuSaveAs, "mnuSaveAs", QStringLiteral("Save &As..."), {}, nullptr);
    connect(mnuLoad, &QAction::triggered, m_workspace, &WorkspaceCommands::mnuLoad_Click);
    connect(mnuSave, &QAction::triggered, m_workspace, &WorkspaceCommands::mnuSave_Click);
    connect(mnuSaveAs, &QAction::triggered, m_workspace, &WorkspaceCommands::mnuSaveAs_Click);
    separator(mnuFile, "mnuLine");
    action(mnuFile, mnuOptions, "mnuOptions", QStringLiteral("&Options"), QKeySequence(Qt::CTRL | Qt::Key_O),
           &frmMain::mnuOptions_Click);
    separator(mnuFile, "mnuLine1");
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    mnuLocations = bar->addMenu(QStringLiteral("Hosts"));
    mnuLocations->setObjectName(QStringLiteral("mnuLocations"));
    action(mnuLocations, mnuDetails, "mnuDetails", QStringLiteral("Display Details"), {}, nullptr);
    separator(mnuLocations, "mnuLine4");
    action(mnuLocations, mnuAdd, "mnuAdd", QStringLiteral("Add Location"), {}, &frmMain::mnuAdd_Click);
    action(mnuLocations, mnuUpdate, "mnuUpdate", QStringLiteral("Update Location"), {},
           &frmMain::mnuUpdate_Click);
    action(mnuLocations, mnuRemove, "mnuRemove", QStringLiteral("Remove Location"), {}, nullptr);
    separator(mnuLocations, "mnuLine2");
    action(mnuLocations, mnuSettings, "mnuSettings", QStringLiteral("Location Settings"), {}, nullptr);
    action(mnuLocations, mnuLogNow, "mnuLogNow", QStringLiteral("Log Now"), {}, nullptr);
    action(mnuLocations, mnuOpenLog, "mnuOpenLog", QStringLiteral("View Log"), {}, nullptr);
    separator(mnuLocations, "mnuLine3");
    action(mnuLocations, mnuConnect, "mnuConnect", QStringLiteral("Connect"), {}, &frmMain::mnuConnect_Click);
    connect(mnuLocations, &QMenu::aboutToShow, this, &frmMain::SelItemChanged);
    connect(mnuDetails, &QAction::triggered, m_commands, &SiteCommands::mnuDetails_Click);
    connect(mnuRemove, &QAction::triggered, m_commands, &SiteCommands::mnuRemove_Click);
    connect(mnuSettings, &QAction::triggered, m_commands, &SiteCommands::mnuSettings_Click);
    connect(mnuLogNow, &QAction::triggered, m_commands, &SiteCommands::mnuLogNow_Click);
    connect(mnuOpenLog, &QAction::triggered, m_commands, &SiteCommands::mnuOpenLog_Click);

    mnuNotify = bar->addMenu(QStringLiteral("Notifications"));
    mnuNotify->setObjectName(QStringLiteral("mnuNotify"));
    action(mnuNotify, mnuEmails, "mnuEmails", QStringLiteral("Emails"), {}, nullptr);
    connect(mnuEmails, &QAction::triggered, this, &SiteCommands::mnuEmails_Click);

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    action(mnuHelp, mnuViewHelp, "mnuViewHelp", QStringLiteral("Help"), QKeySequence(Qt::CTRL | Qt::Key_H),
           &frmMain::mnuViewHelp_Click);
    action(mnuHelp, mnuAbout, "mnuAbout", QStringLiteral("About"), {}, &frmMain::mnuAbout_Click);

    // The windows of the settings editor and of the e-mail list come with their own subsystems.
    auto showFactoryEntries = [this] {
        mnuSettings->setVisible(bool(SettingsWindowFactory()));
        mnuEmails->setVisible(bool(EmailListWindowFactory()));
        mnuNotify->menuAction()->setVisible(bool(EmailListWindowFactory()));
    };
    connect(mnuLocations, &QMenu::aboutToShow, this, showFactoryEntries);
    connect(bar, &QMenuBar::hovered, this, showFactoryEntries);
    showFactoryEntries();
}

// --- Current row ------------------------------------------------------------------------------

SiteLine *frmMain::SelItem() const
{
    return m_selItem.isValid() ? LineAt(m_selItem) : nullptr;
}

void frmMain::SetSelItem(const SiteLine *row)
{
    m_selItem = QPersistentModelIndex(IndexOf(row));
}

void frmMain::SelItemChanged()
{
    const QModelIndexList selected = lstDisplay->selectionModel()->selectedRows();
    SetSelItem(selected.isEmpty() ? nullptr : LineAt(selected.first()));
    SiteLine *row = SelItem();
    const bool set = row != nullptr;
    for (QAction *a : {mnuUpdate, mnuRemove, mnuConnect, mnuSettings, mnuLogNow, mnuDetails})
        a->setEnabled(set);
    if (set)
        mnuConnect->setText(LineChecked(row) ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
}

// --- Event list -------------------------------------------------------------------------------

// The settings window follows its own site's queue itself. A change after a quiet interval shows
// at once; the changes that follow within the interval show together when it ends, the last
// length always.
void frmMain::showQueueLength(qint16 n)
{
    m_queueLength = n;
    if (m_queueTimer->isActive()) {
        m_queuePending = true;
        return;
    }
    setQueuePanel(n);
    m_queueTimer->start();
}

void frmMain::setQueuePanel(qint16 n)
{
    if (QLabel *panel = MsgBarPanel(QStringLiteral("qsize")))
        panel->setText(QStringLiteral("Que: ") + QString::number(n) + QLatin1Char(' '));
}

bool frmMain::ExportEventList(const QString &path)
{
    return EventListPanel::exportTo(path);
}

// --- Load, layout -----------------------------------------------------------------------------

void frmMain::Form_Load()
{
    lstDisplay->setIconSize(QSize(16, 16));
    WindowPlacement::placeOuter(this, std::nullopt, QSize(px(StartWidth), px(StartHeight)));
    SetFormBackColor(this, WinColor::FormBack);
    // The lists keep the system's colours for their rows.
    for (QAbstractItemView *list : std::initializer_list<QAbstractItemView *>{lstDisplay, lstLog})
        list->setPalette(QApplication::palette(list));

    m_workspace->loadAtStart();
    if (m_siteList->rowCount() > 0) {
        lstDisplay->setCurrentIndex(m_siteList->index(0, 0));
        SetSelItem(LineAt(m_siteList->index(0, 0)));
    }
    SelItemChanged();
    SetResizeLimits(this, true, MinWidth, MinHeight, 0, 0);
}

void frmMain::Form_Resize()
{
    if (isMinimized())
        return;
    QWidget *client = centralWidget();
    if (!client)
        return;
    // The client area above the status bar, in twips.
    const int W = Twips::fromPixels(client->width());
    const int H = Twips::fromPixels(client->height());
    const int logHeight = Twips::fromPixels(lstLog->height());
    const int logLeft = 60;
    lstLog->setGeometry(px(logLeft), px(H - logHeight), px(W - 2 * logLeft), lstLog->height());

    const int frameWidth = Twips::fromPixels(WindowFrame::size(windowHandle()).value_or(QSize(0, 0)).width());
    const int timeWidth = Twips::fromPixels(lstLog->columnWidth(0));
    const int srcWidth = Twips::fromPixels(lstLog->columnWidth(1));
    // The message column takes the rest of the width, but never more than the list shows beside a
    // vertical scroll bar: a column a few pixels too wide would add a horizontal one.
    const int room = lstLog->width() - 2 * lstLog->frameWidth() -
                     lstLog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstLog) -
                     lstLog->columnWidth(0) - lstLog->columnWidth(1);
    lstLog->setColumnWidth(
        GetColumnIndex(lstLog, QStringLiteral("msg")),
        qMin(px(std::abs(W - timeWidth - srcWidth - 2 * frameWidth - 350)), qMax(room, 0)));

    const int L = lstLog->isHidden() ? 0 : logHeight;
    lstDisplay->setGeometry(px(60), px(50), px(std::abs(W - 120)), px(std::abs(H - L - 120)));
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!lstDisplay || !lstLog)
        return QMainWindow::eventFilter(watched, event);
    if (watched == centralWidget() && type == QEvent::Resize) {
        Form_Resize();
        return false;
    }
    if (watched == lstDisplay->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            SetSelItem(nullptr);
            const QModelIndex at = lstDisplay->indexAt(me->position().toPoint());
            const QModelIndex row = at.isValid() ? at.siblingAtColumn(0) : QModelIndex();
            if (row.isValid()) {
                SetSelItem(LineAt(row));
                lstDisplay->setCurrentIndex(row);
            }
            SelItemChanged();
            if (me->button() == Qt::RightButton) {
                mnuLocations->popup(me->globalPosition().toPoint());
                return true;
            }
            // A press beside the rows keeps the selection as it is.
            return !row.isValid();
        }
        if (type == QEvent::MouseButtonDblClick) {
            m_commands->mnuDetails_Click();
            return false;
        }
    }
    if (watched == lstDisplay && type == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            SelItemChanged();
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::AskForPassword(const QString &rowKey)
{
    if (m_sitePanel->picLocation->isVisible())
        return;
    SetSelItem(FindSiteLine(rowKey));
    m_sitePanel->askForPassword();
}

// --- Site list handlers -----------------------------------------------------------------------

void frmMain::mnuConnect_Click()
{
    SiteLine *row = SelItem();
    if (!row)
        return;
    if (mnuConnect->text() == QLatin1String("Disconnect"))
        DisconnectLocation(row);
    else
        ConnectLocation(row);
}

void frmMain::mnuOptions_Click()
{
    frmOptions dlg(this);
    dlg.exec();
}

void frmMain::mnuAbout_Click()
{
    frmAbout dlg(this);
    dlg.exec();
}

void frmMain::mnuViewHelp_Click()
{
    SystemServices::shellOpen(HelpAddress());
}

// --- Site panel -------------------------------------------------------------------------------

void frmMain::mnuAdd_Click()
{
    m_sitePanel->openForAdd();
}

void frmMain::mnuUpdate_Click()
{
    m_sitePanel->openForUpdate();
}

// --- Shutdown ---------------------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (m_closing) {
        event->ignore(); // the shutdown is already running
        return;
    }
    m_closing = true;
    const QPointer<frmMain> self(this);
    const bool closing = Form_QueryUnload();
    if (!self)
        return;
    if (!closing) {
        m_closing = false;
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
}

// Closing is cancelled only by the operator, when the workspace could not be saved. The windows
// that hold edits (settings, e-mail list) store them before the workspace is saved, and every other
// window is closed only once the save went through or the operator chose to close without it: one
// who keeps the program open finds its windows as they were. The request server this program
// started is ended by its own handle and any request-server child left over after it.
bool frmMain::Form_QueryUnload()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintMsg(Options().AppTitle(), QStringLiteral("Terminating processes.  Please wait..."), false);
    SetResizeLimits(this, false);
    Options().setAppClosing(true);
    tmrDownload->setEnabled(false);

    const QPointer<frmMain> self(this);
    storeOpenEdits();

    // A run whose start workspace was refused, and that loaded, saved or changed nothing since,
    // leaves the options file naming the last run's workspace: the next start opens that one again
    // rather than the empty list this run saves at exit.
    const bool keepLastFile = WorkspaceSession::instance().startRefused && !WorkspaceModified();
    // The save asks when another program changed the file or the save fails (the normal pointer
    // meanwhile); the operator may then keep the program open.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    WorkspaceSaving::ExitResult saved = WorkspaceSaving::saveAtExit(WorkspaceSave, this);
    QApplication::restoreOverrideCursor();
    if (!self)
        return true;
    if (saved.outcome == WorkspaceSaving::ExitSave::StayOpen) {
        stayOpen();
        return false;
    }
    closeOtherWindows();
    if (!self)
        return true;

    // What could not be written is told in a box before the window goes: the event list closes
    // with it, and on a full disk the error log cannot take the message either.
    QStringList notWritten = saved.told;
    if (!keepLastFile) {
        const EventListErrors errors;
        WriteIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), WorkspaceFile());
        notWritten += errors.messages();
    }
    if (!notWritten.isEmpty())
        MsgBox::show(MsgBox::Warning, Options().AppTitle(), notWritten.join(QStringLiteral("\r\n\r\n")));
    if (!self)
        return true;

    // The sites, from the last to the first; each releases its request object, and its window goes.
    const QList<QPointer<SiteState>> sites = m_sites->sites();
    for (qsizetype i = sites.size() - 1; i >= 0; --i)
        if (SiteState *meter = sites[i])
            meter->Unload();

    Wait(2000);
    if (!self)
        return true;

    EndRequestServer();
    KillProcess(ServerExeName);
    m_sites->discardSites();
    QApplication::restoreOverrideCursor();
    return true;
}

// The operator kept the program open after a save at exit that did not go through: polling goes
// on, and the windows, left open by the close, carry on as before it (the settings window still
// holds its site offline and the site list closed until it closes).
void frmMain::stayOpen()
{
    Options().setAppClosing(false);
    tmrDownload->setEnabled(true);
    SetResizeLimits(this, true, MinWidth, MinHeight, 0, 0);
    PrintMsg(Options().AppTitle(), QStringLiteral("The program was not closed: the workspace was not saved."),
             false);
    QApplication::restoreOverrideCursor();
}

void frmMain::storeOpenEdits()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (auto *holder = dynamic_cast<EditHolder *>(w))
            holder->StoreEdits();
}

void frmMain::closeOtherWindows()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w == this || qobject_cast<frmMeter *>(w) || qobject_cast<QMenu *>(w))
            continue;
        if (w->isVisible() || w->objectName().startsWith(QLatin1String("frm")))
            w->close();
    }
}
