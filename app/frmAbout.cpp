/*
 * Builds the modal About dialog on a fixed layout given in twips and turned into pixels. It fills
 * the labels from the program's version information and draws the picture at the left edge in
 * code. The constructor lays out the widgets and then calls Form_Load, which takes the texts as an
 * argument, so other version information can be shown in the same window. Every way of closing it
 * brings the main window to the front.
 */
#include "frmAbout.h"

#include "FormHelpers.h"
#include "MainWindowPort.h"
#include "ProgramInfo.h"
#include "WinColor.h"
#include "modHelpers.h"

#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {
// Converts a rectangle given in twips, the unit of every layout figure below, to pixels, one value
// at a time.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width),
                 Twips::toPixels(height));
}
} // namespace

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The fixed size is 4380 x 4875 twips: at 15 twips per pixel, for instance, that is 292 x 325
    // pixels.
    setFixedSize(Twips::toPixels(4380), Twips::toPixels(4875));

    imgPic = new QLabel(this);
    imgPic->setObjectName(QStringLiteral("imgPic"));
    imgPic->setGeometry(twipsRect(60, 60, 1005, 4770));
    // Scaled contents stretch the 65 x 316 picture over the label's 1005 x 4770 twip box.
    imgPic->setScaledContents(true);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(twipsRect(1140, 60, 3135, 900));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(13.5);
    lblTitle->setFont(titleFont);
    lblTitle->setWordWrap(true);
    lblTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(twipsRect(1140, 1020, 3105, 525));
    lblVersion->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblCopyRight = new QLabel(this);
    lblCopyRight->setObjectName(QStringLiteral("lblCopyRight"));
    lblCopyRight->setGeometry(twipsRect(1140, 1620, 3105, 225));
    lblCopyRight->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setGeometry(twipsRect(1140, 1980, 3105, 1170));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(3000, 4260, 1260, 465));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    Form_Load(programVersionInfo());
}

frmAbout::VersionInfo frmAbout::programVersionInfo()
{
    return {QString::fromUtf8(ProgramInfo::Title),
            ProgramInfo::VersionMajor,
            ProgramInfo::VersionMinor,
            ProgramInfo::VersionRevision,
            QString::fromUtf8(ProgramInfo::FileDescription),
            QString::fromUtf8(ProgramInfo::LegalCopyright)};
}

void frmAbout::Form_Load(const VersionInfo &info)
{
    setWindowTitle(QStringLiteral("About ") + info.title);
    SetFormBackColor(this, WinColor::FormBack);
    // The title goes on the first line. Major 2, minor 1 and revision 7, for example, give
    // "Version 2.1.7" beneath it.
    lblVersion->setText(
        info.title +
        QStringLiteral("\r\nVersion %1.%2.%3").arg(info.major).arg(info.minor).arg(info.revision));
    lblTitle->setText(info.title);
    lblCopyRight->setText(info.legalNotice);
    lblDescription->setText(info.description);
    imgPic->setPixmap(QPixmap::fromImage(aboutPicture(info.title)));
}

QImage frmAbout::aboutPicture(const QString &title)
{
    // RGB888 has no alpha, and the image starts uninitialised, so the gradient below must cover
    // every pixel before anything is drawn over it.
    QImage image(65, 316, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, image.height());
    fill.setColorAt(0, QColor(0x1E, 0x3C, 0x78));
    fill.setColorAt(1, QColor(0x6A, 0x9F, 0xD8));
    p.fillRect(image.rect(), fill);
    // A gauge arc and the title written upwards along the picture.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xFF, 0xE0, 0xD0), 4));
    // Qt angles are in sixteenths of a degree: the arc starts at 30 degrees and spans 120
    // anticlockwise, over the top of the 49-pixel circle.
    p.drawArc(QRect(8, 14, 49, 49), 30 * 16, 120 * 16);
    p.setPen(QPen(QColor(0xF0, 0x40, 0x30), 3));
    // The needle runs from about the circle's centre (32.5, 38.5) towards its upper right.
    p.drawLine(32, 38, 46, 22);
    // With the origin 12 pixels above the bottom and the axes turned -90 degrees, text drawn at
    // (0,0) runs upwards along a baseline at x = 44.
    p.translate(44, image.height() - 12);
    p.rotate(-90);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawText(0, 0, title);
    // Ending the painter releases the image before it is returned by value.
    p.end();
    return image;
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::done(int result)
{
    // Every way of closing (OK, Esc, the close box) ends here.
    QDialog::done(result);
    BringMainWindowToFront();
}
