// The master e-mail list window's mail options frame and SMS frame (see EmailOptionsFrames.h).
#include "EmailOptionsFrames.h"

#include "Background.h"
#include "CarrierList.h"
#include "EmailListControls.h"
#include "LabelledComboBox.h"
#include "MasterList.h"
#include "ProgramOptions.h"
#include "SystemServices.h"
#include "mnuDynVarMenu.h"
#include "modDynVars.h"
#include "modMain.h"
#include "modSites.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

using namespace EmailListControls;

namespace {
// The label beside a field names it, for assistive technology: as its buddy, and as the field's
// accessible name (the label's text without its colon).
void named(QLabel *caption, QWidget *field)
{
    caption->setBuddy(field);
    QString name = caption->text().trimmed();
    // A caption "SMTP Server:" names its field "SMTP Server"; a caption without a colon is used
    // whole, after trimming.
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    field->setAccessibleName(name);
}
} // namespace

// Builds both frames hidden on the window; as a QObject child of the window, this object and its
// connections go when the window is deleted.
EmailOptionsFrames::EmailOptionsFrames(QWidget *window, SelectedRecipient selected)
    : QObject(window), m_window(window), m_selected(std::move(selected))
{
    buildOptionsFrame();
    buildSmsFrame();
}

void EmailOptionsFrames::fill(const MasterList::MailOptions &o)
{
    txtSMTPServ->setText(o.server);
    txtSMTPSenderName->setText(o.senderName);
    txtSMTPSenderEmail->setText(o.senderEmail);
    txtSMTPPort->setText(o.port);
    chkSMTPReqAuth->setChecked(o.reqAuth);
    chkEmailOutlook->setChecked(o.useOutlook);
    // setChecked emits no clicked, so both handlers are run here to bring the SMTP fields'
    // enabling, the warning and the credential rows in line with the loaded boxes.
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
}

void EmailOptionsFrames::loadCarriers()
{
    {
        // Blocked so that clearing and refilling do not run cmbSMSCarrier_Click for every passing
        // index; the single call after the block applies the state of the first carrier.
        const QSignalBlocker block(cmbSMSCarrier);
        cmbSMSCarrier->clear();
        cmbSMSCarrier->addItems(CarrierList::Choices(Options().CarrierListFile()));
        cmbSMSCarrier->setCurrentIndex(0);
    }
    cmbSMSCarrier_Click();
}

bool EmailOptionsFrames::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool enter =
        type == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                                     static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
    // Only the port box is normalised, when Enter or Return is pressed in it or it loses focus, so
    // options() sees the normalised text once the user has left the box.
    if (watched == txtSMTPPort && (enter || type == QEvent::FocusOut))
        txtSMTPPort->setText(MasterList::NormalisePort(txtSMTPPort->text()));
    // The event is never swallowed: the base filter lets it reach the port box, so typing and
    // focus changes still work.
    return QObject::eventFilter(watched, event);
}

// --- Building the frames ------------------------------------------------------------------------

void EmailOptionsFrames::buildOptionsFrame()
{
    fraEmailOpt = new QGroupBox(QStringLiteral("Email Options"), m_window);
    fraEmailOpt->setObjectName(QStringLiteral("fraEmailOpt"));
    fraEmailOpt->resize(tw(5760), tw(5460));
    QWidget *f = fraEmailOpt;

    // The three row builders create the check boxes and the test button that the connections below
    // need, so they must run first.
    buildServerRows(f);
    buildClientRows(f);
    buildTemplateRows(f);
    cmdDone = button(f, QStringLiteral("cmdDone"), QStringLiteral("Done"), 4440, 4980, 1200);

    connect(chkEmailOutlook, &QCheckBox::clicked, this, &EmailOptionsFrames::chkEmailOutlook_Click);
    connect(chkSMTPReqAuth, &QCheckBox::clicked, this, &EmailOptionsFrames::chkSMTPReqAuth_Click);
    connect(cmdEMailSetupTest, &QPushButton::clicked, this, &EmailOptionsFrames::cmdEMailSetupTest_Click);
    // Done only hides the frame; the boxes keep their text, and options() reads them whenever it
    // is called.
    connect(cmdDone, &QPushButton::clicked, fraEmailOpt, &QWidget::hide);
    // The frame stays hidden until cmdEmailOpt_Click centres and shows it.
    fraEmailOpt->hide();
}

// The captions stand left of their fields; the fields begin where the widest caption ends (at
// 1440 twips in the design) and keep their right edges.
int EmailOptionsFrames::fieldsLeft(const QWidget *f)
{
    // At the design widths, 120 + 1260 + 60 and 360 + 1020 + 60 both give 1440; if FitTwips
    // returned 1500 for a caption, every field would start at 120 + 1500 + 60 = 1680.
    int left = 1440;
    for (const char *caption : {"SMTP Server:", "Sender's Name:", "Sender's Email:", "Subject:"})
        left = qMax(left, 120 + FitTwips(f, QLatin1String(caption), 1260) + 60);
    for (const char *caption : {"Username:", "Password:"})
        left = qMax(left, 360 + FitTwips(f, QLatin1String(caption), 1020) + 60);
    return left;
}

void EmailOptionsFrames::buildServerRows(QWidget *f)
{
    const int fields = fieldsLeft(f);
    // Each row puts its caption 30 twips lower than its box and ends the caption 60 before the
    // fields column. The box stretches from that column to a fixed right edge, so a wider caption
    // narrows the box rather than moving its end.
    const auto row = [&](const char *caption, int labelLeft, int top, const char *name, int right) {
        QLabel *l = label(f, QLatin1String(caption), labelLeft, top + 30, fields - 60 - labelLeft);
        QLineEdit *box = textBox(f, name, fields, top, right - fields);
        named(l, box);
        // Both parts are returned because the credential rows keep their labels for
        // chkSMTPReqAuth_Click to hide.
        return std::pair{l, box};
    };
    txtSMTPServ = row("SMTP Server:", 120, 300, "txtSMTPServ", 4080).second;
    // The port's caption and box keep fixed places, independent of the fields column.
    named(label(f, QStringLiteral("Port:"), 4200, 330, 480),
          txtSMTPPort = textBox(f, "txtSMTPPort", 4740, 300, 900));
    // Starts at "0" until fill() loads the stored port.
    txtSMTPPort->setText(QStringLiteral("0"));
    // eventFilter normalises the port on Enter and on focus loss.
    txtSMTPPort->installEventFilter(this);
    txtSMTPSenderName = row("Sender's Name:", 120, 660, "txtSMTPSenderName", 5640).second;
    txtSMTPSenderEmail = row("Sender's Email:", 120, 1020, "txtSMTPSenderEmail", 5640).second;

    chkSMTPReqAuth = new QCheckBox(QStringLiteral("Requires Authentication"), f);
    chkSMTPReqAuth->setObjectName(QStringLiteral("chkSMTPReqAuth"));
    PlaceTwips(chkSMTPReqAuth, 120, 1410, 3000, 255);
    std::tie(lblSMTPUN, txtSMTPUN) = row("Username:", 360, 1740, "txtSMTPUN", 3360);
    lblSMTPUN->setObjectName(QStringLiteral("lblSMTPUN"));
    std::tie(lblSMTPPW, txtSMTPPW) = row("Password:", 360, 2100, "txtSMTPPW", 3360);
    lblSMTPPW->setObjectName(QStringLiteral("lblSMTPPW"));
    // The password is masked while it is typed.
    txtSMTPPW->setEchoMode(QLineEdit::Password);
    cmdEMailSetupTest = button(f, QStringLiteral("cmdEMailSetupTest"), QStringLiteral("Test E-Mail Settings"),
                               3540, 1740, 2100);
}

void EmailOptionsFrames::buildClientRows(QWidget *f)
{
    chkEmailOutlook =
        new QCheckBox(QStringLiteral("Send via default email client (Outlook, Thunderbird, etc)"), f);
    chkEmailOutlook->setObjectName(QStringLiteral("chkEmailOutlook"));
    chkEmailOutlook->setToolTip(
        QStringLiteral("Use default email client's settings to send emails. ") +
        QStringLiteral("Each email opens in the desktop's mail program, where you send it."));
    PlaceTwips(chkEmailOutlook, 120, 2490, 5520, 255);
    // Shown only while the desktop mail client is chosen, through chkEmailOutlook_Click.
    lblExternMailerWarn =
        label(f,
              QStringLiteral("Disable 'Warn when other applications try to send mail as me.' "
                             "option in your default mail client."),
              360, 2775, 5280, 450);
    lblExternMailerWarn->setObjectName(QStringLiteral("lblExternMailerWarn"));
    lblExternMailerWarn->setWordWrap(true);
    lblExternMailerWarn->setStyleSheet(QStringLiteral("color: red"));
    lblExternMailerWarn->hide();
}

void EmailOptionsFrames::buildTemplateRows(QWidget *f)
{
    const int fields = fieldsLeft(f);
    // This is a first placement only; once the buttons' widths are known, the subject box is
    // placed again at the end of this method.
    named(label(f, QStringLiteral("Subject:"), 120, 3330, fields - 180),
          txtEmailSubject = textBox(f, "txtEmailSubject", fields, 3300, 4320 - fields));
    QLabel *more =
        label(f, QStringLiteral("Additional content to postpend to each email's body:"), 120, 3720, 5520);
    txtEmailMoreOpt = new QPlainTextEdit(f);
    txtEmailMoreOpt->setObjectName(QStringLiteral("txtEmailMoreOpt"));
    RefuseUnstorableText(txtEmailMoreOpt);
    named(more, txtEmailMoreOpt);
    // Row 0 serves the subject and row 1 the additional content; the index travels into both click
    // handlers.
    const int tops[2] = {3285, 3990};
    static const char *const into[2] = {"the subject", "the additional content"};
    int insertLeft = 4380;
    for (int i = 0; i < 2; ++i) {
        cmdDynVarEmailInsert[i] = button(f, ArrayName("cmdDynVarEmailInsert", i), QStringLiteral("Insert"),
                                         4380, tops[i], 600, 315);
        cmdDynVarEmailInsert[i]->setToolTip(QStringLiteral("Insert a dynamic variable"));
        cmdDynVarEmailInsert[i]->setAccessibleName(QStringLiteral("Insert a dynamic variable into ") +
                                                   QLatin1String(into[i]));
        // i is captured by value, so each button calls its handler with its own row.
        connect(cmdDynVarEmailInsert[i], &QPushButton::clicked, this,
                [this, i] { cmdDynVarEmailInsert_Click(i); });
        cmdTestDynEmailData[i] =
            button(f, ArrayName("cmdTestDynEmailData", i), QStringLiteral("Test"), 5040, tops[i], 600, 315);
        cmdTestDynEmailData[i]->setToolTip(
            QStringLiteral("Test using data form the first site in the list as test data"));
        cmdTestDynEmailData[i]->setAccessibleName(QStringLiteral("Test ") + QLatin1String(into[i]));
        connect(cmdTestDynEmailData[i], &QPushButton::clicked, this,
                [this, i] { cmdTestDynEmailData_Click(i); });
        // The two buttons stand at the right edge (5640 twips), as wide as their captions need.
        const int testWidth = FitButtonTwips(cmdTestDynEmailData[i], 600);
        const int insertWidth = FitButtonTwips(cmdDynVarEmailInsert[i], 600);
        // With both buttons at 600 twips, 5640 - 600 - 60 - 600 gives 4380, the design place;
        // wider captions push the insert button left.
        insertLeft = 5640 - testWidth - 60 - insertWidth;
        PlaceTwips(cmdTestDynEmailData[i], 5640 - testWidth, tops[i], testWidth, 315);
        PlaceTwips(cmdDynVarEmailInsert[i], insertLeft, tops[i], insertWidth, 315);
    }
    // The boxes end 60 twips before the insert buttons.
    PlaceTwips(txtEmailSubject, fields, 3300, qMin(4320, insertLeft - 60) - fields, 285);
    PlaceTwips(txtEmailMoreOpt, 120, 3990, qMin(4320, insertLeft - 60) - 120, 900);
}

void EmailOptionsFrames::buildSmsFrame()
{
    fraSMS = new QGroupBox(QStringLiteral("Send SMS"), m_window);
    fraSMS->setObjectName(QStringLiteral("fraSMS"));
    QWidget *f = fraSMS;
    // Two columns, the phone number's and the custom gateway's, each as wide as its caption needs
    // (2040 and 2160 twips in the design); the frame holds them with margins of 120.
    const QString phoneCaption = QStringLiteral("Enter the phone number:");
    const QString customCaption = QStringLiteral("Custom email-SMS gateway:");
    // At the design widths, customLeft is 120 + 2040 + 120 = 2280 and frameWidth is 2280 + 2160 +
    // 120 = 4560.
    const int phoneWidth = FitTwips(f, phoneCaption, 2040);
    const int customLeft = 120 + phoneWidth + 120;
    const int customWidth = FitTwips(f, customCaption, 2160);
    const int frameWidth = customLeft + customWidth + 120;
    fraSMS->resize(tw(frameWidth), tw(2280));
    // lblDisp 0 is the carrier caption, 2 the phone's and 1 the custom gateway's, the one that
    // cmbSMSCarrier_Click shows and hides.
    lblDisp[0] = label(f, QStringLiteral("Choose your carrier:"), 120, 300, frameWidth - 240);
    cmbSMSCarrier = new LabelledComboBox(f);
    cmbSMSCarrier->setObjectName(QStringLiteral("cmbSMSCarrier"));
    PlaceTwips(cmbSMSCarrier, 120, 540, frameWidth - 240, 315);
    named(lblDisp[0], cmbSMSCarrier);
    lblDisp[2] = label(f, phoneCaption, 120, 990, phoneWidth);
    txtSMSPhone = textBox(f, "txtSMSPhone", 120, 1230, phoneWidth);
    named(lblDisp[2], txtSMSPhone);
    lblDisp[1] = label(f, customCaption, customLeft, 990, customWidth);
    txtSMSCustomCarrier = textBox(f, "txtSMSCustomCarrier", customLeft, 1230, customWidth);
    named(lblDisp[1], txtSMSCustomCarrier);
    // The box starts with the hint text, which SmsAddress receives as it stands if the user leaves
    // it unchanged.
    txtSMSCustomCarrier->setText(CarrierList::CustomGatewayHint);
    for (int i : {0, 1, 2})
        lblDisp[i]->setObjectName(ArrayName("lblDisp", i));
    cmdCarrierList =
        button(f, QStringLiteral("cmdCarrierList"), QStringLiteral("Edit Carrier List"), 120, 1740, 1800);
    static const char *const done[2] = {"Save", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        // Save (0) sits at the custom column's left and Cancel (1) 1140 twips to its right; with
        // customLeft at 2280, they span 2280 to 3360 and 3420 to 4500.
        cmdSMSDone[i] =
            button(f, ArrayName("cmdSMSDone", i), QLatin1String(done[i]), customLeft + i * 1140, 1740, 1080);
        connect(cmdSMSDone[i], &QPushButton::clicked, this, [this, i] { cmdSMSDone_Click(i); });
    }
    // Every later change of carrier shows or hides the custom gateway row.
    connect(cmbSMSCarrier, &QComboBox::currentIndexChanged, this, &EmailOptionsFrames::cmbSMSCarrier_Click);
    connect(cmdCarrierList, &QPushButton::clicked, this, &EmailOptionsFrames::cmdCarrierList_Click);
    fraSMS->hide();
}

// --- The mail options ---------------------------------------------------------------------------

MasterList::MailOptions EmailOptionsFrames::options() const
{
    // Reads every box as it stands, the port included, so the caller and the test mail get the
    // unsaved edits.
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

void EmailOptionsFrames::centreFrame(QWidget *frame)
{
    // The offsets are integer halves of the free space; a frame larger than the window gets a
    // negative offset and is cut off at the top left.
    frame->move((m_window->width() - frame->width()) / 2, (m_window->height() - frame->height()) / 2);
    frame->show();
    // raise puts the frame above the window's other children, which it overlays.
    frame->raise();
}

void EmailOptionsFrames::cmdEmailOpt_Click()
{
    centreFrame(fraEmailOpt);
}

void EmailOptionsFrames::chkEmailOutlook_Click()
{
    // Choosing the desktop client disables every SMTP field and the test button and shows the
    // warning; clearing the choice does the reverse.
    const bool smtp = !chkEmailOutlook->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{txtSMTPServ, txtSMTPSenderName, txtSMTPSenderEmail, txtSMTPPort,
                                          chkSMTPReqAuth, txtSMTPPW, txtSMTPUN, cmdEMailSetupTest})
        w->setEnabled(smtp);
    lblExternMailerWarn->setVisible(!smtp);
}

void EmailOptionsFrames::chkSMTPReqAuth_Click()
{
    const bool on = chkSMTPReqAuth->isChecked();
    // The credential rows are hidden, not disabled, while authentication is off; their text stays,
    // and options() still reads it.
    for (QWidget *w : std::initializer_list<QWidget *>{lblSMTPUN, lblSMTPPW, txtSMTPUN, txtSMTPPW})
        w->setVisible(on);
}

void EmailOptionsFrames::cmdDynVarEmailInsert_Click(int index)
{
    // The menu opens at the row's insert button and returns the chosen caption; focus returns to
    // the target box only when InsertDynVar reports true.
    const QString caption = ShowDynVarMenu(cmdDynVarEmailInsert[index], true);
    // The cast gives both branches a common type, since the subject is a QLineEdit and the
    // additional content a QPlainTextEdit.
    QWidget *target = index == 0 ? static_cast<QWidget *>(txtEmailSubject) : txtEmailMoreOpt;
    if (InsertDynVar(target, caption))
        target->setFocus();
}

void EmailOptionsFrames::cmdTestDynEmailData_Click(int index)
{
    // The values are those of the first site of the list; without a site there is nothing to take
    // them from.
    const SiteState *first = ProgramSiteTable().firstSite();
    if (!first)
        return;
    // The replacement works on the box's current, unsaved text.
    const QString text = index == 0 ? txtEmailSubject->text() : txtEmailMoreOpt->toPlainText();
    // The result is only shown; the box keeps its own text.
    MsgBox::show(MsgBox::NoIcon, ProgramTitle(), ProcDynDataReplacements(first, text));
}

void EmailOptionsFrames::cmdEMailSetupTest_Click()
{
    const MasterList::MailOptions o = options();
    const QString refusal = MasterList::SmtpTestRefusal(o);
    // A non-empty refusal stops the test with an error box; otherwise the test mail is built from
    // the current, unsaved boxes and sent.
    if (!refusal.isEmpty()) {
        MsgBox::show(MsgBox::Critical, ProgramTitle(), refusal);
        return;
    }
    MasterList::Send(MasterList::SmtpTestMail(o));
}

// --- The SMS frame ------------------------------------------------------------------------------

void EmailOptionsFrames::cmbSMSCarrier_Click()
{
    // Only a carrier text that contains CarrierList::NotInTheList shows the custom gateway box and
    // its caption.
    const bool custom = cmbSMSCarrier->currentText().contains(CarrierList::NotInTheList);
    txtSMSCustomCarrier->setVisible(custom);
    lblDisp[1]->setVisible(custom);
}

void EmailOptionsFrames::cmdSMSEmail_Click()
{
    centreFrame(fraSMS);
    // With a selected recipient, the phone box is filled from that recipient's address, with the
    // box's current text passed along; without one, the box keeps its text.
    if (const std::optional<QString> address = m_selected.address())
        txtSMSPhone->setText(CarrierList::PhoneOfAddress(*address, txtSMSPhone->text()));
}
void EmailOptionsFrames::cmdSMSDone_Click(int index)
{
    // Index 0 is Save and writes the built SMS address into the selected recipient; index 1,
    // Cancel, only hides the frame.
    if (index == 0) {
        if (!m_selected.address()) {
            MsgBox::show(MsgBox::Information, QStringLiteral("No selected email in the list found"),
                         QStringLiteral("Please select an item in the list to update."));
            // Save with no selection returns before hiding, so the frame stays open with its
            // entries.
            return;
        }
        m_selected.setAddress(CarrierList::SmsAddress(cmbSMSCarrier->currentText(), txtSMSPhone->text(),
                                                      txtSMSCustomCarrier->text()));
    }
    fraSMS->hide();
}
void EmailOptionsFrames::cmdCarrierList_Click()
{
    // The list is made and looked at on a worker, so a folder that answers slowly never holds the
    // window; it goes to the desktop once the worker is done. A click while it waits adds nothing.
    if (m_editingCarriers)
        return;
    // The path is read here on the UI thread, and the worker's lambda gets a copy of it.
    const QString path = Options().CarrierListFile();
    m_editingCarriers = Background::run<CarrierList::Prepared>(
        this, QStringLiteral("the carrier list"), [path] { return CarrierList::PrepareForEditing(path); },
        [this](const CarrierList::Prepared &prepared) {
            // The flag is cleared first, so the guard no longer refuses a click, whatever
            // OpenPrepared reports.
            m_editingCarriers = false;
            // An empty problem means the list went to the desktop; any other text is shown to the
            // user.
            const QString problem = CarrierList::OpenPrepared(prepared);
            if (!problem.isEmpty())
                MsgBox::show(MsgBox::Information, ProgramTitle(), problem);
        });
}
