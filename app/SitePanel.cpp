#include "SitePanel.h"

#include "Ansi.h"
#include "FormHelpers.h"
#include "HostName.h"
#include "SiteEvents.h"
#include "SiteKey.h"
#include "SiteState.h"
#include "SiteTable.h"
#include "StorableText.h"
#include "Twips.h"
#include "WindowFactories.h"
#include "modConvert.h"
#include "modLifecycle.h"
#include "modMain.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// Where the panel's controls sit, in twips: left, top, width, height.
struct Box
{
    int left, top, width, height;
};
constexpr Box PanelBox{0, 0, 4275, 2055};
constexpr Box CaptionBox{60, 60, 945, 195};
constexpr Box LabelBoxes[3] = {{60, 360, 990, 195}, {60, 720, 330, 195}, {60, 1080, 735, 195}};
constexpr Box FieldBoxes[3] = {{1200, 300, 2955, 315}, {3180, 660, 975, 315}, {2640, 1020, 1515, 315}};
constexpr Box ButtonBoxes[2] = {{1560, 1500, 1275, 435}, {2880, 1500, 1275, 435}};

int px(int twips)
{
    return Twips::toPixels(twips);
}

QRect pixelRect(const Box &b)
{
    return QRect(px(b.left), px(b.top), px(b.width), px(b.height));
}

// The settings window is open for this site: the site is offline under it until the window closes.
bool editedInSettingsWindow(const SiteState *site)
{
    const SiteState *edited = SiteInSettingsWindow();
    return site && edited && site == edited;
}

// True, with a message, when the settings window is open for this site.
bool refuseUpdateUnderSettings(const SiteState *site)
{
    if (!editedInSettingsWindow(site))
        return false;
    MsgBox::show(MsgBox::Information, ProgramTitle(),
                 QStringLiteral("The settings window of ") + site->HostPortIDx() +
                     QStringLiteral(" is open.  Close it before you update this location."));
    return true;
}
} // namespace

SitePanelVerdict CheckSitePanel(const QString &host, const QString &port, const QString &pw)
{
    SitePanelVerdict v;
    // The port field shows the whole number its text begins with ("8080abc" -> 8080, letters -> 0),
    // so the site key, the row text and the address the unit is reached at all carry that number.
    const double number = ReadNumber(port);
    const std::optional<qint32> whole = ToWhole<qint32>(number);
    v.portText = whole ? QString::number(*whole) : NumberText(number);

    const QString title = ProgramTitle();
    if (number > MaxSitePort) {
        v.field = SitePanelVerdict::Port;
        v.portText = QString::number(MaxSitePort);
        v.icon = MsgBox::Critical;
        v.title = QStringLiteral("Incorrect port number");
        v.text = QStringLiteral("Port number must be less than 49151");
        return v;
    }
    // A port below 1 cannot be reached.
    if (!whole || *whole < MinSitePort) {
        v.field = SitePanelVerdict::Port;
        v.icon = MsgBox::Critical;
        v.title = QStringLiteral("Incorrect port number");
        v.text = QStringLiteral("Port number must be at least 1");
        return v;
    }
    // The site key is split at ":" to find host and port again, and the host goes into the
    // address of every request: a host must be given and hold nothing that would change either.
    if (host.isEmpty()) {
        v.field = SitePanelVerdict::Host;
        v.icon = MsgBox::Information;
        v.title = title;
        v.text = QStringLiteral("Host address cannot be blank.");
        return v;
    }
    if (!HostTextAllowed(host)) {
        v.field = SitePanelVerdict::Host;
        v.icon = MsgBox::Information;
        v.title = title;
        v.text = QStringLiteral("Host address cannot contain blanks or any of the characters "
                                ": / \\ ? # @ & =");
        return v;
    }
    // A name of other alphabets is kept in its ASCII form: the workspace holds it as typed only in
    // that form, and every resolver and unit takes it.
    const QString ascii = HostName::ascii(host);
    if (ascii.isEmpty() || !HostTextAllowed(ascii)) {
        v.field = SitePanelVerdict::Host;
        v.icon = MsgBox::Information;
        v.title = title;
        v.text = QStringLiteral("Host address \"") + host +
                 QStringLiteral("\" is not a valid host name in any alphabet.");
        return v;
    }
    if (pw.size() < 3) {
        v.field = SitePanelVerdict::Password;
        v.icon = MsgBox::Information;
        v.title = title;
        v.text = QStringLiteral("Password cannot be blank and must be at least 3 characters in length.");
        return v;
    }
    // The password goes into the workspace and to the unit, one byte per character.
    if (const QString refused = Ansi::unrepresentable(pw); !refused.isEmpty()) {
        v.field = SitePanelVerdict::Password;
        v.icon = MsgBox::Information;
        v.title = title;
        v.text = UnstorableTextMessage(refused);
        return v;
    }
    // The password goes into the query of every command as typed.
    static const QString pwForbidden = QStringLiteral("&=#?");
    for (const QChar c : pw) {
        if (pwForbidden.contains(c)) {
            v.field = SitePanelVerdict::Password;
            v.icon = MsgBox::Information;
            v.title = title;
            v.text = QStringLiteral("Password cannot contain any of the characters &, =, # or ?.");
            return v;
        }
    }
    v.hostText = ascii;
    return v;
}

SitePanel::SitePanel(QWidget *client, QWidget *siteList, std::function<SiteLine *()> currentRow,
                     QObject *parent)
    : QObject(parent), m_client(client), m_siteList(siteList), m_currentRow(std::move(currentRow))
{
    picLocation = new QFrame(client);
    picLocation->setObjectName(QStringLiteral("picLocation"));
    picLocation->setFrameShape(QFrame::Panel);
    picLocation->setFrameShadow(QFrame::Raised);
    picLocation->setLineWidth(2);
    picLocation->setAutoFillBackground(true);
    picLocation->setGeometry(pixelRect(PanelBox));
    QFont panelFont = picLocation->font();
    panelFont.setPointSizeF(8.25);
    picLocation->setFont(panelFont);

    lblLocationCaption = new QLabel(picLocation);
    lblLocationCaption->setObjectName(QStringLiteral("lblLocationCaption"));
    QFont captionFont = panelFont;
    captionFont.setBold(true);
    lblLocationCaption->setFont(captionFont);
    lblLocationCaption->setGeometry(pixelRect(CaptionBox));

    buildFields();
    buildButtons();
    QWidget::setTabOrder(txtHost, txtPort);
    QWidget::setTabOrder(txtPort, txtPW);
    QWidget::setTabOrder(txtPW, cmdAddUpdate[0]);
    QWidget::setTabOrder(cmdAddUpdate[0], cmdAddUpdate[1]);
    picLocation->hide();
    // A load replaces every site: no panel is left over it, whatever it was opened for.
    connect(SiteEvents::instance(), &SiteEvents::workspaceLoadStarted, this, &SitePanel::abandon);
}

void SitePanel::buildFields()
{
    static const char *const labels[3] = {"Host Address:", "Port:", "Password:"};
    static const char *const fieldNames[3] = {"txtHost", "txtPort", "txtPW"};
    std::array<QLineEdit **, 3> fields{&txtHost, &txtPort, &txtPW};
    for (int i = 0; i < 3; ++i) {
        *fields[i] = new QLineEdit(picLocation);
        QLineEdit *field = *fields[i];
        field->setObjectName(QString::fromLatin1(fieldNames[i]));
        field->installEventFilter(this);

        lblDisp[i] = new QLabel(QString::fromLatin1(labels[i]), picLocation);
        lblDisp[i]->setObjectName(QStringLiteral("lblDisp(%1)").arg(i));
        // A label keeps its place and grows when the font needs more room; its field then begins
        // after it and keeps its right edge.
        const Box &labelBox = LabelBoxes[i];
        const int labelWidth = FitTwips(lblDisp[i], lblDisp[i]->text(), labelBox.width);
        Box fieldBox = FieldBoxes[i];
        const int fieldLeft = qMax(fieldBox.left, labelBox.left + labelWidth + 30);
        fieldBox.width -= fieldLeft - fieldBox.left;
        fieldBox.left = fieldLeft;
        field->setGeometry(pixelRect(fieldBox));
        QRect r = pixelRect({labelBox.left, labelBox.top, labelWidth, labelBox.height});
        r.setHeight(qMax(r.height(), lblDisp[i]->sizeHint().height()));
        r.moveTop(field->geometry().center().y() - r.height() / 2);
        lblDisp[i]->setGeometry(r);
    }
    txtPW->setEchoMode(QLineEdit::Password);
    RefuseUnstorableText(txtPW);
}

void SitePanel::buildButtons()
{
    static const char *const buttons[2] = {"Cancel", "Add"};
    for (int i = 0; i < 2; ++i) {
        cmdAddUpdate[i] = new QPushButton(QString::fromLatin1(buttons[i]), picLocation);
        cmdAddUpdate[i]->setObjectName(QStringLiteral("cmdAddUpdate(%1)").arg(i));
        cmdAddUpdate[i]->setGeometry(pixelRect(ButtonBoxes[i]));
        cmdAddUpdate[i]->setAutoDefault(false);
        connect(cmdAddUpdate[i], &QPushButton::clicked, this, [this, i] { cmdAddUpdate_Click(i); });
    }
}

void SitePanel::openForAdd()
{
    lblLocationCaption->setText(QStringLiteral("Add Location"));
    cmdAddUpdate[1]->setText(QStringLiteral("Add"));
    AddMode = true;
    follow(nullptr);
    txtHost->clear();
    txtPort->setText(QStringLiteral("80"));
    txtPW->clear();
    show();
    if (txtHost->isVisible())
        txtHost->setFocus();
}

void SitePanel::openForUpdate()
{
    SiteLine *row = m_currentRow();
    const QPointer<SiteState> site = SiteOfLine(row);
    if (!row || !site || refuseUpdateUnderSettings(site))
        return;
    const QString key = LineText(row);
    if (LineChecked(row)) {
        DisconnectLocation(row);
        ReconnectOnCancel = true;
    } else {
        ReconnectOnCancel = false;
    }
    if (!SiteInTable(site))
        return;
    follow(site);
    lblLocationCaption->setText(QStringLiteral("Update Location"));
    cmdAddUpdate[1]->setText(QStringLiteral("Update"));
    const QStringList parts = key.split(QLatin1Char(':'));
    txtHost->setText(parts.value(0));
    txtPort->setText(parts.value(1));
    txtPW->clear();
    AddMode = false;
    show();
}

void SitePanel::follow(SiteState *site)
{
    disconnect(m_siteGoes);
    m_site = site;
    if (site)
        m_siteGoes = connect(site, &SiteState::unloading, this, &SitePanel::abandon);
}

void SitePanel::askForPassword()
{
    openForUpdate();
    if (txtPW->isVisible()) {
        txtPW->setFocus();
        txtPW->setStyleSheet(QStringLiteral("background-color: #FF0000;"));
    }
}

void SitePanel::show()
{
    // The caption has its line to itself: it takes the width its text needs.
    lblLocationCaption->resize(qMax(px(CaptionBox.width), lblLocationCaption->sizeHint().width()),
                               qMax(px(CaptionBox.height), lblLocationCaption->sizeHint().height()));
    m_siteList->setEnabled(false);
    centreInWindow();
    picLocation->show();
    picLocation->raise();
}

void SitePanel::centreInWindow()
{
    // In the middle of the area above the status bar.
    const int left = m_client->window()->width() / 2 - picLocation->width() / 2;
    const int top = m_client->height() / 2 - picLocation->height() / 2;
    picLocation->move(qMax(0, left), qMax(0, top));
}

void SitePanel::cmdAddUpdate_Click(int index)
{
    if (index == 1) {
        const SitePanelVerdict v = CheckSitePanel(txtHost->text(), txtPort->text(), txtPW->text());
        txtPort->setText(v.portText);
        if (v.field == SitePanelVerdict::None)
            txtHost->setText(v.hostText);
        if (v.field != SitePanelVerdict::None) {
            MsgBox::show(v.icon, v.title, v.text);
            QLineEdit *field = v.field == SitePanelVerdict::Host   ? txtHost
                               : v.field == SitePanelVerdict::Port ? txtPort
                                                                   : txtPW;
            if (field->isVisible())
                field->setFocus();
            return;
        }
        if (AddMode) {
            CreateLocation(txtHost->text(), txtPort->text(), txtPW->text());
        } else if (SiteInTable(m_site)) {
            // The settings window may have been opened for the site while the panel was open.
            if (refuseUpdateUnderSettings(m_site))
                return;
            UpdateLocation(m_site, txtHost->text(), txtPort->text(), txtPW->text());
        }
    } else if (!AddMode && ReconnectOnCancel && SiteInTable(m_site)) {
        // A site whose settings window was opened meanwhile stays offline: the window connects it
        // again when it closes.
        if (SiteLine *row = LineOfSite(m_site); row && !editedInSettingsWindow(m_site))
            ConnectLocation(row);
    }
    close();
}

void SitePanel::close()
{
    follow(nullptr);
    txtPW->setStyleSheet(QString());
    m_siteList->setEnabled(true);
    picLocation->hide();
}

void SitePanel::abandon()
{
    if (picLocation->isHidden())
        return;
    close();
}

bool SitePanel::fieldKey(QLineEdit *field, int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (field == txtHost) {
        if (txtPort->isVisible())
            txtPort->setFocus();
    } else if (field == txtPort) {
        if (txtPW->isVisible())
            txtPW->setFocus();
    } else {
        cmdAddUpdate_Click(1);
    }
    return true; // the Enter key goes no further
}

bool SitePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The field is known by its address, not by a cast of watched: the filter also sees the events
    // of a field's destruction, when it is no longer a line edit.
    QLineEdit *field = watched == txtHost   ? txtHost
                       : watched == txtPort ? txtPort
                       : watched == txtPW   ? txtPW
                                            : nullptr;
    if (!field)
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress)
        return fieldKey(field, static_cast<QKeyEvent *>(event)->key());
    if (type == QEvent::FocusIn) {
        // Selected after the click that gave the focus has been handled, or it would undo it.
        QTimer::singleShot(0, field, [field] { field->selectAll(); });
        return false;
    }
    if (watched == txtPW && type == QEvent::MouseButtonPress)
        txtPW->setStyleSheet(QString());
    return false;
}
