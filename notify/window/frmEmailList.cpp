#include "frmEmailList.h"

#include "CarrierList.h"
#include "EmailSettings.h"
#include "FormHelpers.h"
#include "LabelledComboBox.h"
#include "MainWindowPort.h"
#include "MasterList.h"
#include "SiteEvents.h"
#include "SystemServices.h"
#include "WinColor.h"
#include "mnuDynVarMenu.h"
#include "modDynVars.h"
#include "modMain.h"
#include "modResize.h"
#include "modSites.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include <iterator>

namespace {
QPointer<frmEmailList> g_current;

// Design sizes and places, in twips.
constexpr int DesignWidth = 8100;
constexpr int DesignHeight = 6000;
constexpr int ButtonHeight = 375;
constexpr int ExitWidth = 1515;
constexpr int UpdateWidth = 1515;
constexpr int MinWidth = 6270;
constexpr int MinHeight = 2000;

struct ColumnDesign
{
    const char *header;
    const char *key;
    int width;
};
constexpr ColumnDesign Columns[] = {
    {"Mem #", "", 750}, {"Email Address", "email", 2500}, {"Name", "name", 2300}, {"Time", "time", 2200}};

QLabel *label(QWidget *parent, const QString &text, int left, int top, int width, int height = 255)
{
    auto *l = new QLabel(text, parent);
    PlaceTwips(l, left, top, width, height);
    return l;
}

QLineEdit *box(QWidget *parent, const char *name, int left, int top, int width, int height = 285)
{
    auto *b = new QLineEdit(parent);
    b->setObjectName(QLatin1String(name));
    PlaceTwips(b, left, top, width, height);
    return b;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                    int width, int height = ButtonHeight)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    PlaceTwips(b, left, top, width, height);
    return b;
}

bool isEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// The label beside a field names it, for assistive technology: as its buddy, and as the field's
// accessible name (the label's text without its colon).
void named(QLabel *caption, QWidget *field)
{
    caption->setBuddy(field);
    QString name = caption->text().trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    field->setAccessibleName(name);
}
} // namespace

frmEmailList *frmEmailList::Open()
{
    if (g_current) {
        g_current->show();
        g_current->raise();
        g_current->activateWindow();
        return g_current;
    }
    auto *w = new frmEmailList();
    g_current = w;
    w->Form_Load();
    return w;
}

frmEmailList *frmEmailList::Current()
{
    return g_current;
}

frmEmailList::frmEmailList() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("frmEmailList"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Master Email List"));
    resize(tw(DesignWidth), tw(DesignHeight));

    lblDisp[6] = label(this, QStringLiteral("Right-click each item for additional options."), 120, 60, 6000);
    lblDisp[6]->setObjectName(ArrayName("lblDisp", 6));
    buildList();
    buildTimeEditor();

    cmdEmailOpt = button(this, QStringLiteral("cmdEmailOpt"), QStringLiteral("Email Options"), 60, 0, 1215);
    cmdSMSEmail = button(this, QStringLiteral("cmdSMSEmail"), QStringLiteral("Send SMS"), 1320, 0, 1755);
    cmdEmailTest =
        button(this, QStringLiteral("cmdEmailTest"), QStringLiteral("Send a test email"), 3120, 0, 1755);
    cmdEmailsUpdate =
        button(this, QStringLiteral("cmdEmailsUpdate"), QStringLiteral("Save Emails"), 0, 0, UpdateWidth);
    cmdExit = button(this, QStringLiteral("cmdExit"), QStringLiteral("Close"), 0, 0, ExitWidth);
    cmdEmailTest->setEnabled(false);
    cmdEmailsUpdate->setEnabled(false);
    connect(cmdEmailOpt, &QPushButton::clicked, this, &frmEmailList::cmdEmailOpt_Click);
    connect(cmdSMSEmail, &QPushButton::clicked, this, &frmEmailList::cmdSMSEmail_Click);
    connect(cmdEmailTest, &QPushButton::clicked, this, &frmEmailList::cmdEmailTest_Click);
    connect(cmdEmailsUpdate, &QPushButton::clicked, this, &frmEmailList::cmdEmailsUpdate_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    mnuEmailLst = new QMenu(this);
    mnuEmailLst->setObjectName(QStringLiteral("mnuEmailLst"));
    mnuClear = mnuEmailLst->addAction(QStringLiteral("Clear"));
    mnuClear->setObjectName(QStringLiteral("mnuClear"));
    mnuEmailTest = mnuEmailLst->addAction(QStringLiteral("Send a test email to"));
    mnuEmailTest->setObjectName(QStringLiteral("mnuEmailTest"));
    connect(mnuClear, &QAction::triggered, this, &frmEmailList::mnuClear_Click);
    connect(mnuEmailTest, &QAction::triggered, this, &frmEmailList::cmdEmailTest_Click);

    buildOptionsFrame();
    buildSmsFrame();

    // A workspace save takes the window's edits along, as closing the window would; a workspace
    // load replaces the settings, and the window then shows the loaded ones, so that closing it
    // does not write the settings of the workspace before over them.
    SiteEvents *events = SiteEvents::instance();
    connect(events, &SiteEvents::aboutToSaveWorkspace, this, [this] {
        if (!m_unloaded)
            cmdEmailsUpdate_Click();
    });
    connect(events, &SiteEvents::workspaceLoadFinished, this, &frmEmailList::reloadAfterWorkspaceLoad);
}

frmEmailList::~frmEmailList()
{
    if (g_current == this)
        g_current = nullptr;
}

// --- Controls -----------------------------------------------------------------------------------

void frmEmailList::buildList()
{
    lstEmails = new QTreeWidget(this);
    lstEmails->setObjectName(QStringLiteral("lstEmails"));
    lstEmails->setFont(QFont(QStringLiteral("Verdana"), 9));
    lstEmails->setRootIsDecorated(false);
    lstEmails->setUniformRowHeights(true);
    lstEmails->setAllColumnsShowFocus(true);
    lstEmails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstEmails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstEmails->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstEmails->header()->setStretchLastSection(false);
    lstEmails->setColumnCount(int(std::size(Columns)));
    QStringList headers;
    for (const ColumnDesign &c : Columns)
        headers << QLatin1String(c.header);
    lstEmails->setHeaderLabels(headers);
    for (int i = 0; i < int(std::size(Columns)); ++i) {
        if (*Columns[i].key)
            SetColumnKey(lstEmails, i, QLatin1String(Columns[i].key));
        lstEmails->setColumnWidth(i, tw(Columns[i].width));
    }
    lstEmails->setAccessibleName(QStringLiteral("Master email list"));
    // The window handles presses on the rows itself: the cell, the selection, the menu, the editors.
    lstEmails->viewport()->installEventFilter(this);
    lstEmails->installEventFilter(this);

    editorLayer = new QWidget(this);
    editorLayer->setObjectName(QStringLiteral("editorLayer"));
    editorLayer->setAccessibleName(QStringLiteral("Cell editors"));
    txtCell = new QLineEdit(editorLayer);
    txtCell->setObjectName(QStringLiteral("txtCell"));
    txtCell->setAccessibleName(QStringLiteral("Cell")); // named after its cell when it opens
    LimitTypedLength(txtCell, MasterList::MaxTyped);
    txtCell->hide();
    txtCell->installEventFilter(this);
}

void frmEmailList::buildTimeEditor()
{
    picTime = new QFrame(editorLayer);
    picTime->setObjectName(QStringLiteral("picTime"));
    picTime->setAccessibleName(QStringLiteral("Time window"));
    picTime->installEventFilter(this);
    picTime->setProperty("pictureBox", true);
    picTime->setFrameShape(QFrame::Box);
    picTime->resize(tw(2200), tw(1500));
    static const char *const options[3] = {"Always", "Specified Time", "Never"};
    static const int optionTops[3] = {45, 300, 900};
    for (int i = 0; i < 3; ++i) {
        optTime[i] = new QRadioButton(QLatin1String(options[i]), picTime);
        optTime[i]->setObjectName(ArrayName("optTime", i));
        PlaceTwips(optTime[i], 60, optionTops[i], 2040, 255);
        optTime[i]->installEventFilter(this);
        connect(optTime[i], &QRadioButton::clicked, this, [this, i] { optTime_Click(i); });
    }
    static const char *const designTexts[4] = {"8", "00", "16", "00"};
    const int lefts[4] = {120, 525, 1065, 1470};
    for (int i = 0; i < 4; ++i) {
        const int end = i / 2;
        QLineEdit *&b = i % 2 == 0 ? txtHH[end] : txtMM[end];
        b = new QLineEdit(QLatin1String(designTexts[i]), picTime);
        b->setObjectName(ArrayName(i % 2 == 0 ? "txtHH" : "txtMM", end));
        b->setMaxLength(2);
        PlaceTwips(b, lefts[i], 570, 345, 285);
        b->installEventFilter(this);
    }
    txtHH[0]->setAccessibleName(QStringLiteral("Start hour"));
    txtMM[0]->setAccessibleName(QStringLiteral("Start minute"));
    txtHH[1]->setAccessibleName(QStringLiteral("End hour"));
    txtMM[1]->setAccessibleName(QStringLiteral("End minute"));
    label(picTime, QStringLiteral(":"), 465, 585, 60);
    label(picTime, QStringLiteral("-"), 900, 585, 120);
    label(picTime, QStringLiteral(":"), 1410, 585, 60);
    cmdTimeDone =
        button(picTime, QStringLiteral("cmdTimeDone"), QStringLiteral("Done"), 1380, 1140, 720, 300);
    cmdTimeDone->setAccessibleName(QStringLiteral("Done, set the time window"));
    cmdTimeDone->installEventFilter(this);
    connect(cmdTimeDone, &QPushButton::clicked, this, &frmEmailList::cmdTimeDone_Click);
    picTime->hide();
    syncEditorLayer();
}

void frmEmailList::syncEditorLayer()
{
    if (!editorLayer || !picTime)
        return;
    const QWidget *rows = lstEmails->viewport();
    editorLayer->setGeometry(QRect(rows->mapTo(this, QPoint(0, 0)), rows->size()));
    editorLayer->raise();
    updateEditorMask();
}

void frmEmailList::updateEditorMask()
{
    // Only where an editor is shown does the layer take the mouse; a mask outside the layer stands
    // for none at all (an empty one would mean the whole layer).
    QRegion shown;
    for (const QWidget *editor : {static_cast<QWidget *>(txtCell), static_cast<QWidget *>(picTime)})
        if (editor && !editor->isHidden())
            shown += editor->geometry();
    editorLayer->setMask(shown.isEmpty() ? QRegion(-1, -1, 1, 1) : shown);
}

void frmEmailList::buildOptionsFrame()
{
    fraEmailOpt = new QGroupBox(QStringLiteral("Email Options"), this);
    fraEmailOpt->setObjectName(QStringLiteral("fraEmailOpt"));
    fraEmailOpt->resize(tw(5760), tw(5460));
    QWidget *f = fraEmailOpt;

    named(label(f, QStringLiteral("SMTP Server:"), 120, 330, 1260),
          txtSMTPServ = box(f, "txtSMTPServ", 1440, 300, 2640));
    named(label(f, QStringLiteral("Port:"), 4200, 330, 480),
          txtSMTPPort = box(f, "txtSMTPPort", 4740, 300, 900));
    txtSMTPPort->setText(QStringLiteral("0"));
    txtSMTPPort->installEventFilter(this);
    named(label(f, QStringLiteral("Sender's Name:"), 120, 690, 1260),
          txtSMTPSenderName = box(f, "txtSMTPSenderName", 1440, 660, 4200));
    named(label(f, QStringLiteral("Sender's Email:"), 120, 1050, 1260),
          txtSMTPSenderEmail = box(f, "txtSMTPSenderEmail", 1440, 1020, 4200));

    chkSMTPReqAuth = new QCheckBox(QStringLiteral("Requires Authentication"), f);
    chkSMTPReqAuth->setObjectName(QStringLiteral("chkSMTPReqAuth"));
    PlaceTwips(chkSMTPReqAuth, 120, 1410, 3000, 255);
    lblSMTPUN = label(f, QStringLiteral("Username:"), 360, 1770, 1020);
    lblSMTPUN->setObjectName(QStringLiteral("lblSMTPUN"));
    txtSMTPUN = box(f, "txtSMTPUN", 1440, 1740, 1920);
    named(lblSMTPUN, txtSMTPUN);
    lblSMTPPW = label(f, QStringLiteral("Password:"), 360, 2130, 1020);
    lblSMTPPW->setObjectName(QStringLiteral("lblSMTPPW"));
    txtSMTPPW = box(f, "txtSMTPPW", 1440, 2100, 1920);
    named(lblSMTPPW, txtSMTPPW);
    txtSMTPPW->setEchoMode(QLineEdit::Password);
    cmdEMailSetupTest = button(f, QStringLiteral("cmdEMailSetupTest"), QStringLiteral("Test E-Mail Settings"),
                               3540, 1740, 2100);

    chkEmailOutlook =
        new QCheckBox(QStringLiteral("Send via default email client (Outlook, Thunderbird, etc)"), f);
    chkEmailOutlook->setObjectName(QStringLiteral("chkEmailOutlook"));
    chkEmailOutlook->setToolTip(
        QStringLiteral("Use default email client's settings to send emails. ") +
        QStringLiteral("Each email opens in the desktop's mail program, where you send it."));
    PlaceTwips(chkEmailOutlook, 120, 2490, 5520, 255);
    lblExternMailerWarn =
        label(f,
              QStringLiteral("Disable 'Warn when other applications try to send mail as me.' "
                             "option in your default mail client."),
              360, 2775, 5280, 450);
    lblExternMailerWarn->setObjectName(QStringLiteral("lblExternMailerWarn"));
    lblExternMailerWarn->setWordWrap(true);
    lblExternMailerWarn->setStyleSheet(QStringLiteral("color: red"));
    lblExternMailerWarn->hide();

    named(label(f, QStringLiteral("Subject:"), 120, 3330, 1260),
          txtEmailSubject = box(f, "txtEmailSubject", 1440, 3300, 2880));
    QLabel *more =
        label(f, QStringLiteral("Additional content to postpend to each email's body:"), 120, 3720, 5520);
    txtEmailMoreOpt = new QPlainTextEdit(f);
    txtEmailMoreOpt->setObjectName(QStringLiteral("txtEmailMoreOpt"));
    named(more, txtEmailMoreOpt);
    PlaceTwips(txtEmailMoreOpt, 120, 3990, 4200, 900);
    const int tops[2] = {3285, 3990};
    for (int i = 0; i < 2; ++i) {
        cmdDynVarEmailInsert[i] = button(f, ArrayName("cmdDynVarEmailInsert", i), QStringLiteral("Insert"),
                                         4380, tops[i], 600, 315);
        cmdDynVarEmailInsert[i]->setToolTip(QStringLiteral("Insert a dynamic variable"));
        static const char *const into[2] = {"the subject", "the additional content"};
        cmdDynVarEmailInsert[i]->setAccessibleName(QStringLiteral("Insert a dynamic variable into ") +
                                                   QLatin1String(into[i]));
        connect(cmdDynVarEmailInsert[i], &QPushButton::clicked, this,
                [this, i] { cmdDynVarEmailInsert_Click(i); });
        cmdTestDynEmailData[i] =
            button(f, ArrayName("cmdTestDynEmailData", i), QStringLiteral("Test"), 5040, tops[i], 600, 315);
        cmdTestDynEmailData[i]->setToolTip(
            QStringLiteral("Test using data form the first site in the list as test data"));
        cmdTestDynEmailData[i]->setAccessibleName(QStringLiteral("Test ") + QLatin1String(into[i]));
        connect(cmdTestDynEmailData[i], &QPushButton::clicked, this,
                [this, i] { cmdTestDynEmailData_Click(i); });
    }
    cmdDone = button(f, QStringLiteral("cmdDone"), QStringLiteral("Done"), 4440, 4980, 1200);

    connect(chkEmailOutlook, &QCheckBox::clicked, this, &frmEmailList::chkEmailOutlook_Click);
    connect(chkSMTPReqAuth, &QCheckBox::clicked, this, &frmEmailList::chkSMTPReqAuth_Click);
    connect(cmdEMailSetupTest, &QPushButton::clicked, this, &frmEmailList::cmdEMailSetupTest_Click);
    connect(cmdDone, &QPushButton::clicked, fraEmailOpt, &QWidget::hide);
    fraEmailOpt->hide();
}

void frmEmailList::buildSmsFrame()
{
    fraSMS = new QGroupBox(QStringLiteral("Send SMS"), this);
    fraSMS->setObjectName(QStringLiteral("fraSMS"));
    fraSMS->resize(tw(4560), tw(2280));
    QWidget *f = fraSMS;
    lblDisp[0] = label(f, QStringLiteral("Choose your carrier:"), 120, 300, 4320);
    cmbSMSCarrier = new LabelledComboBox(f);
    cmbSMSCarrier->setObjectName(QStringLiteral("cmbSMSCarrier"));
    PlaceTwips(cmbSMSCarrier, 120, 540, 4320, 315);
    named(lblDisp[0], cmbSMSCarrier);
    lblDisp[2] = label(f, QStringLiteral("Enter the phone number:"), 120, 990, 2040);
    txtSMSPhone = box(f, "txtSMSPhone", 120, 1230, 2040);
    named(lblDisp[2], txtSMSPhone);
    lblDisp[1] = label(f, QStringLiteral("Custom email-SMS gateway:"), 2280, 990, 2160);
    txtSMSCustomCarrier = box(f, "txtSMSCustomCarrier", 2280, 1230, 2160);
    named(lblDisp[1], txtSMSCustomCarrier);
    txtSMSCustomCarrier->setText(CarrierList::CustomGatewayHint);
    for (int i : {0, 1, 2})
        lblDisp[i]->setObjectName(ArrayName("lblDisp", i));
    cmdCarrierList =
        button(f, QStringLiteral("cmdCarrierList"), QStringLiteral("Edit Carrier List"), 120, 1740, 1800);
    static const char *const done[2] = {"Save", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        cmdSMSDone[i] =
            button(f, ArrayName("cmdSMSDone", i), QLatin1String(done[i]), 2280 + i * 1140, 1740, 1080);
        connect(cmdSMSDone[i], &QPushButton::clicked, this, [this, i] { cmdSMSDone_Click(i); });
    }
    connect(cmbSMSCarrier, &QComboBox::currentIndexChanged, this, &frmEmailList::cmbSMSCarrier_Click);
    connect(cmdCarrierList, &QPushButton::clicked, this, &frmEmailList::cmdCarrierList_Click);
    fraSMS->hide();
}

// --- Load, layout, close ------------------------------------------------------------------------

// The option fields and the rows as EmailSettings holds them.
void frmEmailList::fillFromSettings()
{
    const MasterList::MailOptions o = MasterList::OptionsOf(EmailSettings);
    txtSMTPServ->setText(o.server);
    txtSMTPSenderName->setText(o.senderName);
    txtSMTPSenderEmail->setText(o.senderEmail);
    txtSMTPPort->setText(o.port);
    chkSMTPReqAuth->setChecked(o.reqAuth);
    chkEmailOutlook->setChecked(o.useOutlook);
    chkEmailOutlook_Click();
    chkSMTPReqAuth_Click();
    txtEmailSubject->setText(o.subject);
    txtEmailMoreOpt->setPlainText(o.additional);
    txtSMTPUN->setText(o.user);
    txtSMTPPW->setText(o.password);

    txtSMTPServ->setToolTip(QStringLiteral("SMTP server to use for outgoing emails."));
    txtSMTPPort->setToolTip(QStringLiteral("Port to use for outgoing emails"));
    txtSMTPSenderEmail->setToolTip(
        QStringLiteral("Your email address as some SMTP servers require a sender's valid email address."));
    chkSMTPReqAuth->setToolTip(QStringLiteral("Check here if your server requires authentication"));
    txtSMTPUN->setToolTip(QStringLiteral("Username for authentication"));
    txtSMTPPW->setToolTip(QStringLiteral("Password for authentication"));
    txtEmailSubject->setToolTip(QStringLiteral("(dynamic content) Subject to use for outgoing emails."));
    txtEmailMoreOpt->setToolTip(QStringLiteral(
        "(dynamic content) Additional message that will be postpended to each outgoing email's body."));

    lstEmails->clear();
    const MasterList::Rows rows = MasterList::RowsOf(EmailSettings);
    for (int i = 0; i < MasterList::RowCount; ++i) {
        auto *item = new QTreeWidgetItem(lstEmails, QStringList{QString::number(i + 1)});
        setRowEntry(item, rows[i]);
    }
}

void frmEmailList::Form_Load()
{
    SetFormBackColor(this, WinColor::FormBack);
    fillFromSettings();

    {
        const QSignalBlocker block(cmbSMSCarrier);
        cmbSMSCarrier->clear();
        cmbSMSCarrier->addItems(CarrierList::Choices(CarrierListFile));
        cmbSMSCarrier->setCurrentIndex(0);
    }
    cmbSMSCarrier_Click();

    // Centred on the main window; the size stays.
    if (const auto main = MainWindowRect()) {
        const WindowRectParts &r = *main;
        if (r[0] && r[1] && r[2] && r[3]) {
            const QPoint centre(tw(*r[0] + *r[2] / 2), tw(*r[1] + *r[3] / 2));
            move(centre.x() - frameGeometry().width() / 2, centre.y() - frameGeometry().height() / 2);
        }
    }
    show();
    SetResizeLimits(this, true, MinWidth, MinHeight);
    Form_Resize();
}

void frmEmailList::reloadAfterWorkspaceLoad()
{
    if (m_unloaded)
        return;
    // An open editor's cell belongs to the settings that were replaced.
    txtCell->hide();
    picTime->hide();
    fillFromSettings();
    cmdEmailsUpdate->setEnabled(false);
    cmdEmailTest->setEnabled(false);
    Cell = ListCell();
}

void frmEmailList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmEmailList::Form_Resize()
{
    if (isMinimized() || !lstEmails)
        return;
    const int innerW = width() * 15;
    const int innerH = height() * 15;
    PlaceTwips(lstEmails, 60, 300, std::abs(innerW - 120), std::abs(innerH - 420 - ButtonHeight));
    syncEditorLayer();
    const int buttonTop = 300 + std::abs(innerH - 420 - ButtonHeight) + 60;
    const int exitLeft = innerW - 60 - ExitWidth;
    PlaceTwips(cmdExit, exitLeft, buttonTop, ExitWidth, ButtonHeight);
    PlaceTwips(cmdEmailsUpdate, exitLeft - UpdateWidth - 60, buttonTop, UpdateWidth, ButtonHeight);
    for (QPushButton *b : {cmdEmailOpt, cmdSMSEmail, cmdEmailTest})
        b->move(b->x(), tw(buttonTop));
}

void frmEmailList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A minimised window that is activated comes back at its normal size.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isMinimized())
        showNormal();
}

void frmEmailList::closeEvent(QCloseEvent *event)
{
    // Every way of closing saves, the program's shutdown included; closing is never refused.
    if (!m_unloaded) {
        m_unloaded = true;
        cmdEmailsUpdate_Click();
        SetResizeLimits(this, false);
        if (g_current == this)
            g_current = nullptr;
        BringMainWindowToFront();
    }
    event->accept();
}

// --- The list -----------------------------------------------------------------------------------

int frmEmailList::column(const char *key) const
{
    return GetColumnIndex(lstEmails, QLatin1String(key));
}

EmailEntry frmEmailList::rowEntry(const QTreeWidgetItem *item) const
{
    return {item->text(column("email")), item->text(column("name")), item->text(column("time"))};
}

void frmEmailList::setRowEntry(QTreeWidgetItem *item, const EmailEntry &entry)
{
    item->setText(column("email"), entry.Email);
    item->setText(column("name"), entry.Name);
    item->setText(column("time"), entry.TimeWindow);
}

QTreeWidgetItem *frmEmailList::SelectedRow() const
{
    QTreeWidgetItem *current = lstEmails->currentItem();
    if (current && current->isSelected())
        return current;
    const QList<QTreeWidgetItem *> selected = lstEmails->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool frmEmailList::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool moved =
        type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize;
    if ((watched == txtCell || watched == picTime) && moved)
        updateEditorMask();
    if ((watched == lstEmails || watched == lstEmails->viewport()) &&
        (type == QEvent::Move || type == QEvent::Resize))
        syncEditorLayer();
    // Esc anywhere in the time editor closes it; the list has the keyboard again.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        watched != txtCell && watched->isWidgetType() &&
        picTime->isAncestorOf(static_cast<QWidget *>(watched))) {
        picTime->hide();
        lstEmails->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (watched == lstEmails->viewport()) {
        // Only a press or a release is a mouse event here; the viewport also sees child,
        // paint and other events.
        auto *mouse = dynamic_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress && mouse) {
            lstEmails_MouseDown(mouse->button(), mouse->position().toPoint());
            return true;
        }
        if (type == QEvent::MouseButtonRelease && mouse) {
            if (mouse->button() == Qt::LeftButton && m_pressOnRow) {
                m_pressOnRow = false;
                lstEmails_Click();
            }
            return true;
        }
        if (type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove)
            return true;
    } else if (watched == lstEmails) {
        if (type == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down)
                UpdateEmailTestMenu();
        } else if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
            // The keyboard's way into a row: its address first.
            if (QTreeWidgetItem *item = lstEmails->currentItem())
                openCellEditor(lstEmails->indexOfTopLevelItem(item), column("email"));
            return true;
        }
    } else if (watched == txtCell) {
        if (type == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (isEnter(k) || k->key() == Qt::Key_Escape) {
                ProcessCell(isEnter(k));
                lstEmails->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                // On to the next cell of the row (address, name, time window), or back.
                const int row = Cell.Row - 1;
                const int next = Cell.Col - 1 + (k->key() == Qt::Key_Tab ? 1 : -1);
                ProcessCell(true);
                if (next >= column("email") && next <= column("time"))
                    openCellEditor(row, next);
                else
                    lstEmails->setFocus(Qt::TabFocusReason);
                return true;
            }
        } else if (type == QEvent::FocusOut && txtCell->isVisible()) {
            ProcessCell(true);
        }
    } else if (watched == txtSMTPPort) {
        if ((type == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) ||
            type == QEvent::FocusOut)
            txtSMTPPort->setText(MasterList::NormalisePort(txtSMTPPort->text()));
    } else if (auto *timeBox = qobject_cast<QLineEdit *>(watched)) {
        // The four boxes of the time editor.
        if (type == QEvent::FocusIn && !timeBox->text().isEmpty()) {
            QTimer::singleShot(0, timeBox, &QLineEdit::selectAll);
        } else if (type == QEvent::FocusOut) {
            normaliseTimeBox(timeBox);
        } else if (type == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (isEnter(k))
                cmdTimeDone_Click();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmEmailList::lstEmails_MouseDown(Qt::MouseButton button, const QPoint &pos)
{
    m_pressOnRow = false;
    if (txtCell->isVisible())
        ProcessCell(true);
    picTime->hide();
    Cell = Coord2Cell(lstEmails, pos.x(), pos.y(), true);
    QTreeWidgetItem *item = lstEmails->itemAt(QPoint(0, pos.y()));
    if (!item)
        return;
    lstEmails->setFocus(Qt::MouseFocusReason);
    SetItemsSelected(lstEmails, false, false);
    lstEmails->setCurrentItem(item);
    item->setSelected(true);
    UpdateEmailTestMenu();
    if (button == Qt::RightButton)
        mnuEmailLst->popup(lstEmails->viewport()->mapToGlobal(pos));
    else
        m_pressOnRow = button == Qt::LeftButton;
}

void frmEmailList::lstEmails_Click()
{
    const QString member = QStringLiteral(" of member ") + QString::number(Cell.Row);
    if (Cell.Col - 1 != column("time")) {
        if (Cell.Col >= 2 && Cell.Col <= lstEmails->columnCount())
            txtCell->setAccessibleName(lstEmails->headerItem()->text(Cell.Col - 1) + member);
        Coord2CellPos(lstEmails, txtCell, Cell, true, false);
        return;
    }
    QTreeWidgetItem *item = lstEmails->topLevelItem(Cell.Row - 1);
    if (!item)
        return;
    const QString window = item->text(column("time"));
    const TimeWindow::Kind kind = TimeWindow::EditorKind(window);
    if (kind == TimeWindow::Kind::Specified) {
        const TimeWindow::Times t = TimeWindow::EditorTimes(window);
        txtHH[0]->setText(t.startHH);
        txtMM[0]->setText(t.startMM);
        txtHH[1]->setText(t.endHH);
        txtMM[1]->setText(t.endMM);
    }
    const int option = kind == TimeWindow::Kind::Always ? 0 : kind == TimeWindow::Kind::Specified ? 1 : 2;
    optTime[option]->setChecked(true);
    optTime_Click(option);
    picTime->setAccessibleName(QStringLiteral("Time window") + member);
    Coord2CellPos(lstEmails, picTime, Cell, true, true);
    // The editor takes the keyboard at its choice, as the text editor does.
    if (picTime->isVisible())
        optTime[option]->setFocus(Qt::OtherFocusReason);
}

void frmEmailList::openCellEditor(int row, int col)
{
    QTreeWidgetItem *item = lstEmails->topLevelItem(row);
    if (!item || col < 0 || col >= lstEmails->columnCount())
        return;
    if (txtCell->isVisible())
        ProcessCell(true);
    picTime->hide();
    SetItemsSelected(lstEmails, false, false);
    lstEmails->setCurrentItem(item);
    item->setSelected(true);
    lstEmails->scrollToItem(item);
    UpdateEmailTestMenu();
    Cell = ListCell::ofRow(qint16(row + 1), qint16(col + 1));
    lstEmails_Click();
}

void frmEmailList::ProcessCell(bool bCommit)
{
    if (m_processing)
        return;
    const int col = Cell.Col - 1;
    if (Cell.Col < 2 || col == column("time"))
        return;
    m_processing = true;
    if (bCommit) {
        if (QTreeWidgetItem *item = lstEmails->topLevelItem(Cell.Row - 1)) {
            const EmailEntry before = rowEntry(item);
            const EmailEntry after = col == column("email") ? MasterList::SetAddress(before, txtCell->text())
                                                            : MasterList::SetName(before, txtCell->text());
            setRowEntry(item, after);
            cmdEmailsUpdate->setEnabled(true);
        }
    }
    txtCell->hide();
    m_processing = false;
}

void frmEmailList::UpdateEmailTestMenu()
{
    const QTreeWidgetItem *row = SelectedRow();
    if (!row)
        return;
    const QString address = row->text(column("email"));
    const bool any = !address.isEmpty();
    mnuEmailTest->setText(any ? QStringLiteral("Send a test email to ") + address
                              : QStringLiteral("No email to test"));
    mnuEmailTest->setEnabled(any);
    cmdEmailTest->setEnabled(any);
}

void frmEmailList::mnuClear_Click()
{
    for (int i = 0; i < lstEmails->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstEmails->topLevelItem(i);
        if (item->isSelected()) {
            setRowEntry(item, EmailEntry());
            cmdEmailsUpdate->setEnabled(true);
        }
    }
}

void frmEmailList::cmdEmailsUpdate_Click()
{
    if (txtCell->isVisible())
        ProcessCell(true);
    MasterList::Rows rows;
    for (int i = 0; i < MasterList::RowCount; ++i)
        if (const QTreeWidgetItem *item = lstEmails->topLevelItem(i))
            rows[i] = rowEntry(item);
    MasterList::Save(MasterList::SavedSettings(EmailSettings, options(), rows));
    cmdEmailsUpdate->setEnabled(false);
}

// --- The time editor ----------------------------------------------------------------------------

void frmEmailList::optTime_Click(int index)
{
    for (QLineEdit *b : {txtHH[0], txtMM[0], txtHH[1], txtMM[1]})
        b->setEnabled(index == 1);
}

void frmEmailList::normaliseTimeBox(QLineEdit *b)
{
    b->setText(MasterList::NormaliseTimeBox(b->text(), b == txtHH[0] || b == txtHH[1]));
}

void frmEmailList::cmdTimeDone_Click()
{
    const bool hadKeyboard = picTime->isAncestorOf(QApplication::focusWidget());
    picTime->hide();
    if (hadKeyboard)
        lstEmails->setFocus(Qt::OtherFocusReason);
    cmdEmailsUpdate->setEnabled(true);
    int chosen = -1;
    for (int i = 0; i < 3; ++i)
        if (optTime[i]->isChecked())
            chosen = i;
    if (chosen < 0)
        return;
    // All four boxes take their two-digit form, also the one Enter was pressed in.
    for (QLineEdit *b : {txtHH[0], txtMM[0], txtHH[1], txtMM[1]})
        normaliseTimeBox(b);
    static const TimeWindow::Kind kinds[3] = {TimeWindow::Kind::Always, TimeWindow::Kind::Specified,
                                              TimeWindow::Kind::Never};
    const QString window = MasterList::EditorWindow(
        kinds[chosen], {txtHH[0]->text(), txtMM[0]->text(), txtHH[1]->text(), txtMM[1]->text()});
    if (QTreeWidgetItem *item = lstEmails->topLevelItem(Cell.Row - 1))
        if (Cell.Col >= 1)
            item->setText(Cell.Col - 1, window);
}

// --- The mail options ---------------------------------------------------------------------------

MasterList::MailOptions frmEmailList::options() const
{
    MasterList::MailOptions o;
    o.server = txtSMTPServ->text();
    o.port = txtSMTPPort->text();
    o.senderName = txtSMTPSenderName->text();
    o.senderEmail = txtSMTPSenderEmail->text();
    o.reqAuth = chkSMTPReqAuth->isChecked();
    o.useOutlook = chkEmailOutlook->isChecked();
    o.user = txtSMTPUN->text();
    o.password = txtSMTPPW->text();
    o.subject = txtEmailSubject->text();
    o.additional = txtEmailMoreOpt->toPlainText();
    return o;
}

void frmEmailList::centreFrame(QWidget *frame)
{
    frame->move((width() - frame->width()) / 2, (height() - frame->height()) / 2);
    frame->show();
    frame->raise();
}

void frmEmailList::cmdEmailOpt_Click()
{
    centreFrame(fraEmailOpt);
}

void frmEmailList::chkEmailOutlook_Click()
{
    const bool smtp = !chkEmailOutlook->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{txtSMTPServ, txtSMTPSenderName, txtSMTPSenderEmail, txtSMTPPort,
                                          chkSMTPReqAuth, txtSMTPPW, txtSMTPUN, cmdEMailSetupTest})
        w->setEnabled(smtp);
    lblExternMailerWarn->setVisible(!smtp);
}

void frmEmailList::chkSMTPReqAuth_Click()
{
    const bool on = chkSMTPReqAuth->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lblSMTPUN, lblSMTPPW, txtSMTPUN, txtSMTPPW})
        w->setVisible(on);
}

void frmEmailList::cmdDynVarEmailInsert_Click(int index)
{
    const QString caption = ShowDynVarMenu(cmdDynVarEmailInsert[index], true);
    QWidget *target = index == 0 ? static_cast<QWidget *>(txtEmailSubject) : txtEmailMoreOpt;
    if (InsertDynVar(target, caption))
        target->setFocus();
}

void frmEmailList::cmdTestDynEmailData_Click(int index)
{
    // The values are those of the first site of the list; without a site there is nothing to take
    // them from.
    const SiteState *first = ProgramSiteTable().firstSite();
    if (!first)
        return;
    const QString text = index == 0 ? txtEmailSubject->text() : txtEmailMoreOpt->toPlainText();
    MsgBox::show(MsgBox::NoIcon, ProgramTitle(), ProcDynDataReplacements(first, text));
}

void frmEmailList::cmdEMailSetupTest_Click()
{
    const MasterList::MailOptions o = options();
    const QString refusal = MasterList::SmtpTestRefusal(o);
    if (!refusal.isEmpty()) {
        MsgBox::show(MsgBox::Critical, ProgramTitle(), refusal);
        return;
    }
    MasterList::Send(MasterList::SmtpTestMail(o));
}

void frmEmailList::cmdEmailTest_Click()
{
    const QTreeWidgetItem *row = SelectedRow();
    if (!row)
        return;
    const QString refusal = MasterList::RecipientTestRefusal(EmailSettings);
    if (!refusal.isEmpty()) {
        MsgBox::show(MsgBox::Critical, ProgramTitle(), refusal);
        return;
    }
    MasterList::Send(MasterList::RecipientTestMail(EmailSettings, row->text(column("email"))));
}

// --- The SMS frame ------------------------------------------------------------------------------

void frmEmailList::cmbSMSCarrier_Click()
{
    const bool custom = cmbSMSCarrier->currentText().contains(CarrierList::NotInTheList);
    txtSMSCustomCarrier->setVisible(custom);
    lblDisp[1]->setVisible(custom);
}

void frmEmailList::cmdSMSEmail_Click()
{
    centreFrame(fraSMS);
    if (const QTreeWidgetItem *row = SelectedRow())
        txtSMSPhone->setText(CarrierList::PhoneOfAddress(row->text(column("email")), txtSMSPhone->text()));
}

void frmEmailList::cmdSMSDone_Click(int index)
{
    if (index == 0) {
        QTreeWidgetItem *row = SelectedRow();
        if (!row) {
            MsgBox::show(MsgBox::Information, QStringLiteral("No selected email in the list found"),
                         QStringLiteral("Please select an item in the list to update."));
            return;
        }
        const QString address = CarrierList::SmsAddress(cmbSMSCarrier->currentText(), txtSMSPhone->text(),
                                                        txtSMSCustomCarrier->text());
        setRowEntry(row, MasterList::SetAddress(rowEntry(row), address));
    }
    fraSMS->hide();
}

void frmEmailList::cmdCarrierList_Click()
{
    const QString problem = CarrierList::OpenForEditing(CarrierListFile);
    if (!problem.isEmpty())
        MsgBox::show(MsgBox::Information, ProgramTitle(), problem);
}
