#include "frmSettings.h"

#include "AccessRules.h"
#include "FormHelpers.h"
#include "LogFormats.h"
#include "MainWindowPort.h"
#include "PageSlide.h"
#include "ProgramOptions.h"
#include "SettingChecks.h"
#include "SettingsPage.h"
#include "SiteEvents.h"
#include "SystemServices.h"
#include "WinColor.h"
#include "WindowPlacement.h"
#include "WorkspaceSaving.h"
#include "frmSettings_Admin.h"
#include "frmSettings_Connection.h"
#include "frmSettings_File.h"
#include "frmSettings_Labels.h"
#include "frmSettings_Limits.h"
#include "frmSettings_Logging.h"
#include "frmSettings_Notifications.h"
#include "frmSettings_Sequences.h"
#include "modMain.h"
#include "modRequests.h"
#include "modSites.h"
#include "modWorkspace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {
QPointer<frmSettings> g_current;
// The tab shown when the window last closed; the next opening starts its first tab change there.
qint16 g_currentTab = 0;

const QStringList TabNames =
    QStringLiteral("Tolerance/Delay,Labels,Notifications,Alarms,Admin,Connection,Logging")
        .split(QLatin1Char(','));

// Outlines and places of the window, in twips.
constexpr int TabTop = 60;
constexpr int TabHeight = 855;
constexpr int PagesTop = 960;
constexpr int PagesHeight = 5475;
constexpr int LowerTop = 6480;
constexpr int LowerHeight = 3075;
constexpr int Margin = 60;
constexpr int ScrollBarWidth = 255;
constexpr int SlideIntervalMs = 10;

QFrame *outline(QWidget *parent, int index)
{
    auto *f = new QFrame(parent);
    f->setObjectName(ArrayName("shOutline", index));
    f->setFrameShape(QFrame::Box);
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    return f;
}

// Whether the window's restrictions touch this control: its frames, check boxes, lists, list views
// and buttons (not the tab strip's buttons, and not the inner parts of Qt's own widgets).
bool restrictable(const QWidget *w)
{
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    return w->inherits("QGroupBox") || w->inherits("QCheckBox") || w->inherits("QComboBox") ||
           w->inherits("QAbstractItemView") || w->inherits("QPushButton");
}
} // namespace

frmSettings *frmSettings::Open(const QString &siteKey)
{
    if (g_current) {
        g_current->show();
        g_current->raise();
        g_current->activateWindow();
        return g_current;
    }
    auto *w = new frmSettings(siteKey);
    g_current = w;
    // A site given default log formats while the window shows it: the page shows them.
    SetLogFormatChangedHandler([](SiteState *site) {
        if (g_current && site && g_current->m_site.state() == site && g_current->m_logging)
            g_current->m_logging->ShowLogFormat();
    });
    w->Form_Load();
    return w;
}

frmSettings *frmSettings::Current()
{
    return g_current;
}

frmSettings::frmSettings(const QString &siteKey) : QWidget(nullptr), m_openKey(siteKey)
{
    setObjectName(QStringLiteral("frmSettings"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    buildFrame();
    // The window manager chooses where the window opens; it opens whole on its screen.
    WindowPlacement::openWhole(this);

    // The window loads again when its site moves to a new address.
    connect(SiteEvents::instance(), &SiteEvents::siteAddressMoved, this,
            [this](const QString &oldKey, const QString &newKey) {
                if (g_current == this)
                    siteMoved(oldKey, newKey);
            });
    connect(&m_site, &SettingsSite::submitAllCaption, this,
            [this](INETThread::SubmitAllRun run, const QString &c) {
                if (QPushButton *b = m_submitAll[run])
                    b->setText(c);
            });
    connect(&m_site, &SettingsSite::submitAllEnded, this, [this](INETThread::SubmitAllRun run, bool enable) {
        if (QPushButton *b = m_submitAll[run]) {
            b->setText(SettingsSite::SubmitAllCaption(run));
            b->setEnabled(enable);
        }
    });
}

frmSettings::~frmSettings()
{
    if (g_current == this)
        g_current = nullptr;
    if (!g_current)
        SetLogFormatChangedHandler({});
}

// --- Frame --------------------------------------------------------------------------------------

void frmSettings::buildFrame()
{
    static const QStyle::StandardPixmap icons[PageCount] = {QStyle::SP_FileDialogDetailedView,
                                                            QStyle::SP_FileDialogListView,
                                                            QStyle::SP_MessageBoxInformation,
                                                            QStyle::SP_MessageBoxWarning,
                                                            QStyle::SP_DirHomeIcon,
                                                            QStyle::SP_DriveNetIcon,
                                                            QStyle::SP_FileIcon};
    for (int i = 0; i < PageCount; ++i) {
        auto *t = new QToolButton(this);
        t->setObjectName(ArrayName("optTabs", i));
        t->setCheckable(true);
        t->setAutoExclusive(true);
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        t->setIcon(style()->standardIcon(icons[i]));
        t->setIconSize(QSize(32, 32));
        connect(t, &QToolButton::toggled, this, [this, i](bool on) {
            if (on)
                optTabs_Click(i);
        });
        optTabs[i] = t;
    }
    shOutline[1] = outline(this, 1);
    shOutline[2] = outline(this, 2);

    pageContainer = new QWidget(this);
    pageContainer->setObjectName(QStringLiteral("pageContainer"));
    pageContainer->setProperty("pictureBox", true);
    VScroll = new QScrollBar(Qt::Vertical, pageContainer);
    VScroll->setObjectName(QStringLiteral("VScroll"));
    connect(VScroll, &QScrollBar::valueChanged, this, &frmSettings::VScroll_Change);

    // The lower area; the enables in its frames belong to the Tolerance/Delay page's code.
    static const char *const frames[2] = {"Channel Enables", "Alarm Enables"};
    static const int frameRects[2][4] = {{120, 6540, 3135, 1635}, {3300, 6540, 3135, 2955}};
    for (int i = 0; i < 2; ++i) {
        fraSettings[i] = new QGroupBox(QString::fromLatin1(frames[i]), this);
        fraSettings[i]->setObjectName(ArrayName("fraSettings", i));
        PlaceTwips(fraSettings[i], frameRects[i][0], frameRects[i][1], frameRects[i][2], frameRects[i][3]);
    }
    lblFWVersion = new QLabel(this);
    lblFWVersion->setObjectName(QStringLiteral("lblFWVersion"));
    PlaceTwips(lblFWVersion, 180, 8700, 1740, 255);
    cmdImport = new QPushButton(QStringLiteral("Import"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    PlaceTwips(cmdImport, 1980, 8580, 1275, 435);
    cmdExport = new QPushButton(QStringLiteral("Export"), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    PlaceTwips(cmdExport, 1980, 9060, 1275, 435);
    new SettingsFileButtons(this);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    PlaceTwips(cmdClose, 120, 9060, 1395, 435);
    connect(cmdClose, &QPushButton::clicked, this, &frmSettings::cmdClose_Click);

    // The pages, by index; each page's code lives in its own file pair.
    page[0] = new LimitsPage(this);
    page[1] = new LabelsPage(this);
    page[2] = m_notifications = new NotificationsPage(this);
    page[3] = new SequencesPage(this);
    page[4] = new AdminPage(this);
    page[5] = new ConnectionPage(this);
    page[6] = m_logging = new LoggingPage(this);
    for (SettingsPage *p : page) {
        connect(p, &SettingsPage::sizeTwipsChanged, this, [this, p] { PageResized(p); });
        if (QPushButton *b = p->SubmitAllButton())
            m_submitAll[p->SubmitAllRun()] = b;
    }
    VScroll->raise();
    layOutTabs();
}

void frmSettings::layOutTabs()
{
    // Each tab is as wide as its caption followed by five blanks; they stand edge to edge from the
    // first one. Both outlines end at the last tab's right edge, and the window is 60 twips wider
    // than the outlines and 60 twips taller than the lower one.
    const QFontMetrics fm(font());
    int right = tw(Margin);
    for (int i = 0; i < PageCount; ++i) {
        optTabs[i]->setText(TabNames[i]);
        optTabs[i]->setToolTip(TabNames[i]);
        const int width = fm.horizontalAdvance(TabNames[i] + QStringLiteral("     "));
        optTabs[i]->setGeometry(right, tw(TabTop), width, tw(TabHeight));
        right += width;
    }
    const int outlineWidth = right * 15; // twips
    PlaceTwips(shOutline[1], Margin, PagesTop, outlineWidth, PagesHeight);
    PlaceTwips(shOutline[2], Margin, LowerTop, outlineWidth, LowerHeight);
    shOutline[1]->lower();
    shOutline[2]->lower();
    PlaceTwips(pageContainer, Margin + 60, PagesTop + 60, outlineWidth - 120, PagesHeight - 120);
    PlaceTwips(VScroll, outlineWidth - 120 - ScrollBarWidth, 0, ScrollBarWidth, PagesHeight - 120);
    setFixedSize(tw(Margin + outlineWidth + Margin), tw(LowerTop + LowerHeight + Margin));
    // The pages may use the container's width beside the scroll bar where their texts need it.
    for (SettingsPage *p : page)
        p->FitWidth(outlineWidth - 120 - ScrollBarWidth);
    layOutLowerArea();
}

void frmSettings::layOutLowerArea()
{
    // Each frame's check boxes stand inside its border and below its title, one under the other
    // as in the design (closer where the frame is short for them), as wide as their captions need.
    // The second frame follows the first one, which widens for its captions.
    constexpr int Inset = 120 - 60; // from the frame's left edge to its check boxes, beyond the border
    constexpr int FrameGap = 45;
    const int rightLimit = shOutline[2]->geometry().right() - tw(Margin);
    int left = tw(120);
    for (QGroupBox *frame : fraSettings) {
        const QList<QCheckBox *> boxes =
            frame->findChildren<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly);
        if (boxes.isEmpty())
            continue;
        const QRect inside = frame->contentsRect();
        const int boxLeft = inside.left() + tw(Inset);
        int widest = 0;
        for (const QCheckBox *b : boxes)
            widest = qMax(widest, b->sizeHint().width());
        const int margins = frame->width() - inside.width();
        const int width = qMin(qMax(frame->width(), widest + tw(Inset) + margins),
                               qMax(frame->width(), rightLimit - left + 1));
        frame->setGeometry(left, frame->y(), width, frame->height());
        const QRect room = frame->contentsRect();
        const int height = boxes.first()->height();
        const int designStep = boxes.size() > 1 ? boxes[1]->y() - boxes[0]->y() : height;
        const int step =
            boxes.size() > 1 ? qMin(designStep, (room.height() - height) / int(boxes.size() - 1)) : 0;
        for (int i = 0; i < boxes.size(); ++i)
            boxes[i]->setGeometry(boxLeft, room.top() + i * step, room.right() + 1 - boxLeft, height);
        left = frame->geometry().right() + 1 + tw(FrameGap);
    }
    // The temperature scale stands below the first frame, left of the second one.
    if (auto *scale =
            findChild<QCheckBox *>(QStringLiteral("chkTSReportinCelcius"), Qt::FindDirectChildrenOnly)) {
        const int room = fraSettings[1]->x() - scale->x() - 1;
        scale->resize(qMin(room, qMax(scale->width(), scale->sizeHint().width())), scale->height());
    }
}

void frmSettings::PageResized(SettingsPage *resized)
{
    if (page[g_currentTab] == resized && !Sliding())
        setUpScrollBar(true);
}

// --- Load and close -----------------------------------------------------------------------------

void frmSettings::Form_Load()
{
    ShowBusyPointer();
    EnableSiteList(false);
    m_site.bind(m_openKey);
    // The site goes offline while the window is open; the access level of its last log-in stays.
    m_site.takeOffline();
    setWindowTitle(QStringLiteral("Settings for ") + m_openKey);
    SetFormBackColor(this, WinColor::FormBack);
    if (!m_site.present()) {
        MsgBox::show(MsgBox::Critical, ProgramTitle(),
                     QStringLiteral("Unable to locate database for this host."));
        RestoreNormalPointer();
        return;
    }
    const LocationRecord *rec = m_site.record();
    lblFWVersion->setText(SettingChecks::FirmwareText(rec->FirmwareMajor, rec->FirmwareMinor));

    for (SettingsPage *p : page)
        p->hide();
    optTabs_Click(2);

    for (SettingsPage *p : page)
        p->Form_Load();
    downloadSettings(m_site.state());
    downloadAlarmData(m_site.state());
    SetAdminRestrictions();
    DisplaySettings();
    RestoreNormalPointer();
}

void frmSettings::closeEvent(QCloseEvent *event)
{
    Form_QueryUnload();
    event->accept();
}

void frmSettings::Form_QueryUnload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    FinishSlide();
    if (g_current == this)
        g_current = nullptr;
    if (m_site.present())
        StoreEdits();
    else
        tellUnstoredEdits();
    if (Options().AppClosing())
        return;
    EnableSiteList(true);
    // The site comes online again with the commands the window queued that are still waiting;
    // then the workspace keeps it as connected.
    m_site.bringOnline();
    // Asks before it writes over a file another program changed, and says when the save fails.
    WorkspaceSaving::saveAsking(&ProcessWorkSpaceSave, nullptr);
    BringMainWindowToFront();
}

void frmSettings::StoreEdits()
{
    if (!m_site.present())
        return;
    for (SettingsPage *p : page)
        p->Form_QueryUnload();
}

void frmSettings::LoadAlarmNotifications()
{
    m_notifications->LoadAlarmNotifications();
}

void frmSettings::SaveAlarmNotifications()
{
    m_notifications->SaveAlarmNotifications();
}

void frmSettings::LoadLoggingSettings()
{
    m_logging->LoadLoggingSettings();
}

void frmSettings::SaveLoggingSettings()
{
    m_logging->SaveLoggingSettings();
}

void frmSettings::cmdClose_Click()
{
    close();
}

void frmSettings::tellUnstoredEdits()
{
    QStringList edits;
    for (const SettingsPage *p : page)
        if (const QString e = p->UnstoredEdits(); !e.isEmpty())
            edits << e;
    if (edits.isEmpty())
        return;
    const QString last = edits.takeLast();
    QString what = edits.isEmpty() ? last : edits.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    what[0] = what[0].toUpper();
    MsgBox::show(MsgBox::Warning, ProgramTitle(),
                 m_site.siteKey() + QStringLiteral(" is no longer in the site list.  ") + what +
                     QStringLiteral(" of this window ") +
                     (edits.isEmpty() ? QStringLiteral("was") : QStringLiteral("were")) +
                     QStringLiteral(" not stored."));
}

void frmSettings::siteMoved(const QString &, const QString &newKey)
{
    // The window follows its site: after the move its site has the new key.
    if (!m_site.present() || QString::compare(newKey, m_site.siteKey(), Qt::CaseInsensitive) != 0)
        return;
    // Loaded again once the site core's completion has finished with the queue.
    const QPointer<frmSettings> self(this);
    QTimer::singleShot(0, [self, newKey] {
        if (!self)
            return;
        self->close();
        frmSettings *w = Open(newKey);
        w->show();
        w->optTabs[1]->setChecked(true);
    });
}

// --- Access restrictions and display ---------------------------------------------------------

void frmSettings::SetAdminRestrictions()
{
    if (m_site.present()) {
        const qint16 level = m_site.accessLevel();
        const auto controls = findChildren<QWidget *>();
        for (QWidget *w : controls) {
            if (!restrictable(w))
                continue;
            bool onLoggingPage = false;
            for (const QWidget *p = w->parentWidget(); p && p != this; p = p->parentWidget())
                onLoggingPage = onLoggingPage || p == page[6];
            switch (AccessRules::ForControl(w->objectName(), onLoggingPage, level)) {
            case AccessRules::Change::Leave:
                break;
            case AccessRules::Change::Enable:
                w->setEnabled(true);
                break;
            case AccessRules::Change::Disable:
                w->setEnabled(false);
                break;
            }
        }
        for (const QPointer<QPushButton> &b : m_submitAll)
            if (b)
                b->setEnabled(AccessRules::SubmitAllOpen(level));
    }
    cmdClose->setEnabled(true);
}

void frmSettings::DisplaySettings()
{
    if (!m_site.present())
        return;
    DisplayingSettings = true;
    for (SettingsPage *p : page)
        p->DisplaySettings();
    DisplayingSettings = false;
}

// --- Tabs and scrolling -------------------------------------------------------------------------

qint16 frmSettings::CurrentTab() const
{
    return g_currentTab;
}

bool frmSettings::Sliding() const
{
    return m_slideIndex >= 0;
}

void frmSettings::optTabs_Click(int index)
{
    if (index < 0 || index >= PageCount)
        return;
    // The strip shows the chosen tab also when the change does not come from a click.
    if (!optTabs[index]->isChecked()) {
        const QSignalBlocker quiet(optTabs[index]);
        optTabs[index]->setChecked(true);
    }
    // A tab chosen during a slide: that slide ends first, so one page only is ever shown.
    FinishSlide();
    SettingsPage *old = page[g_currentTab];
    SettingsPage *coming = page[index];
    coming->move(tw(old->WidthTwips() + 120), 0);
    coming->show();
    m_slideOld = old;
    m_slideNew = coming;
    m_slideIndex = index;
    m_slideSteps = PageSlide::Steps(old->WidthTwips());
    m_slideStep = 0;
    if (!isVisible()) {
        FinishSlide();
        return;
    }
    if (!m_slideTimer) {
        m_slideTimer = new QTimer(this);
        m_slideTimer->setInterval(SlideIntervalMs);
        connect(m_slideTimer, &QTimer::timeout, this, &frmSettings::slideStep);
    }
    m_slideTimer->start();
}

void frmSettings::slideStep()
{
    if (!Sliding() || m_slideStep >= m_slideSteps.size()) {
        FinishSlide();
        return;
    }
    const int left = m_slideSteps[m_slideStep++];
    m_slideOld->move(tw(left), m_slideOld->y());
    m_slideNew->move(tw(PageSlide::ComingLeft(left, m_slideOld->WidthTwips())), m_slideNew->y());
    if (m_slideStep >= m_slideSteps.size())
        FinishSlide();
}

void frmSettings::FinishSlide()
{
    if (!Sliding())
        return;
    if (m_slideTimer)
        m_slideTimer->stop();
    SettingsPage *old = m_slideOld;
    SettingsPage *coming = m_slideNew;
    const int index = m_slideIndex;
    m_slideIndex = -1;
    m_slideOld = m_slideNew = nullptr;
    coming->move(0, 0);
    old->hide();
    g_currentTab = static_cast<qint16>(index);
    coming->raise();
    coming->show();
    VScroll->raise();
    setUpScrollBar();
}

void frmSettings::setUpScrollBar(bool keepValue)
{
    SettingsPage *p = page[g_currentTab];
    const auto range = PageSlide::ScrollFor(p->HeightTwips(), pageContainer->height() * 15.0);
    if (!range) {
        VScroll->setEnabled(false);
        if (keepValue)
            p->move(p->x(), 0);
        return;
    }
    const int value = keepValue && VScroll->isEnabled() ? qMin(VScroll->value(), range->maximum) : 0;
    VScroll->setEnabled(true);
    VScroll->setMinimum(0);
    VScroll->setMaximum(range->maximum);
    VScroll->setSingleStep(range->smallStep);
    VScroll->setPageStep(range->largeStep);
    VScroll->setValue(value);
    VScroll_Change();
}

void frmSettings::VScroll_Change()
{
    SettingsPage *p = page[g_currentTab];
    p->move(p->x(), -tw(VScroll->value()));
}
