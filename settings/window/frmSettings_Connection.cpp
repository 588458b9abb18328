/*
 * Builds the Connection page: four octet boxes, a static-address tick, a Submit button and a red
 * notice. It keeps Submit in step with the site record. Editing any octet runs the full address
 * test, while toggling the tick compares only the tick with the record's flag. DisplaySettings
 * refills all five controls from the record. A successful submit closes Submit, and it shows the
 * notice only when the static address is on.
 */
#include "frmSettings_Connection.h"

#include "SettingChecks.h"
#include "SettingsSite.h"
#include "SettingsSubmits.h"
#include "Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ConnectionPage::ConnectionPage(frmSettings *window) : SettingsPage(window, 5, 5835, 735)
{
    QLabel *address = AddCaption(QStringLiteral("IP Address:"), 60, 60, 1000);
    for (int k = 0; k < 4; ++k) {
        QLineEdit *b = AddBox(ArrayName("txtStatIP", k), 1080 + k * 600, 60, 540);
        b->setText(QStringLiteral("0"));
        b->setAccessibleName(QStringLiteral("IP Address, part %1 of 4").arg(k + 1));
        // Only the first octet box is the caption's buddy, so the caption's shortcut lands on the
        // first part of the address.
        if (k == 0)
            address->setBuddy(b);
        // All four boxes share one handler, because the address test reads all four texts at once
        // through octetTexts.
        connect(b, &QLineEdit::textChanged, this, &ConnectionPage::txtStatIP_Change);
        txtStatIP[k] = b;
    }
    cmdIPSubmit = AddButton(QStringLiteral("cmdIPSubmit"), QStringLiteral("Submit"), 3540, 60, 1000);
    cmdIPSubmit->setAccessibleName(QStringLiteral("Submit IP Address"));
    connect(cmdIPSubmit, &QPushButton::clicked, this, &ConnectionPage::cmdIPSubmit_Click);
    chkStatIP = new QCheckBox(QStringLiteral("Enable Static IP"), this);
    chkStatIP->setObjectName(QStringLiteral("chkStatIP"));
    PlaceTwips(chkStatIP, 60, 420, 1800, 255);
    connect(chkStatIP, &QCheckBox::toggled, this, &ConnectionPage::chkStatIP_Click);
    lblUpdateIP =
        new QLabel(QStringLiteral("Updating IP address.  Will attempt to reconnect automatically..."), this);
    lblUpdateIP->setObjectName(QStringLiteral("lblUpdateIP"));
    lblUpdateIP->setWordWrap(true);
    QPalette red = lblUpdateIP->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblUpdateIP->setPalette(red);
    PlaceTwips(lblUpdateIP, 1920, 360, 3840, 375);
    // The notice takes the lines its text needs; the page grows to hold them.
    lblUpdateIP->resize(lblUpdateIP->width(),
                        qMax(lblUpdateIP->height(), lblUpdateIP->heightForWidth(lblUpdateIP->width())));
    // QRect::bottom() is the label's last pixel row, so adding 1 gives its lower edge. That edge
    // is converted to twips to compare with the page height. The page only ever grows here; it is
    // never shrunk.
    const int bottom = (lblUpdateIP->geometry().bottom() + 1) * Twips::PerPixel;
    if (bottom > HeightTwips())
        SetSizeTwips(WidthTwips(), bottom);
    // The notice stays hidden until a static-address submit succeeds.
    lblUpdateIP->hide();
}

std::array<QString, 4> ConnectionPage::octetTexts() const
{
    return {txtStatIP[0]->text(), txtStatIP[1]->text(), txtStatIP[2]->text(), txtStatIP[3]->text()};
}

void ConnectionPage::DisplaySettings()
{
    const LocationRecord *rec = Site().record();
    if (!rec)
        return;
    const bool ticked = rec->StaticIPEnabled;
    const std::array<quint8, 4> ip = rec->StaticIP;
    // Setting the tick and each octet box whose text changes fires their handlers. Submit
    // therefore ends as the last of those tests leaves it against the record just shown.
    chkStatIP->setChecked(ticked);
    for (int k = 0; k < 4; ++k)
        txtStatIP[k]->setText(SettingChecks::ByteText(ip[k]));
}

void ConnectionPage::txtStatIP_Change()
{
    const LocationRecord *rec = Site().record();
    if (!rec)
        return;
    cmdIPSubmit->setEnabled(SettingChecks::AddressSubmitEnabled(
        octetTexts(), chkStatIP->isChecked(), rec->StaticIP, rec->StaticIPEnabled, Site().isAdmin()));
}

void ConnectionPage::chkStatIP_Click()
{
    // The tick alone: whether the octets are valid or changed is the octet boxes' test.
    const LocationRecord *rec = Site().record();
    if (!rec)
        return;
    // For example, if the record's flag is off, ticking opens Submit for an administrator.
    // Unticking again closes it, even when octets were edited meanwhile.
    cmdIPSubmit->setEnabled(chkStatIP->isChecked() != rec->StaticIPEnabled && Site().isAdmin());
}

void ConnectionPage::cmdIPSubmit_Click()
{
    const bool staticOn = chkStatIP->isChecked();
    // When the submit fails, nothing on the page changes, so Submit stays open.
    if (!SettingsSubmit::Address(Site(), octetTexts(), staticOn))
        return;
    if (staticOn)
        lblUpdateIP->show();
    cmdIPSubmit->setEnabled(false);
}
