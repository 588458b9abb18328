#include "frmImgLeds.h"

#include "WinColor.h"

#include <QPainter>
#include <QRadialGradient>

#include <array>

namespace {

// The colour in the middle of each lamp, by LED colour index 1 to 9.
constexpr std::array<quint32, 9> kCentre = {
    0x3A4AE6, // 1 red (230, 74, 58)
    0x39A4E5, // 2 orange (229, 164, 57)
    0x3AE5E4, // 3 yellow (228, 229, 58)
    0x47E53A, // 4 green (58, 229, 71)
    0xE4AA39, // 5 light blue (57, 170, 228)
    0xE18039, // 6 blue (57, 128, 225)
    0xE439A3, // 7 violet (163, 57, 228)
    0xE1E1E1, // 8 white (225, 225, 225)
    0x898989, // 9 grey, the lamp when off (137, 137, 137)
};

QImage drawLamp(quint32 centre)
{
    const int s = frmImgLeds::PictureSize;
    QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QColor body = WinColor::toQColor(centre);
    const QPointF mid(s / 2.0, s / 2.0);
    const double radius = 23.0; // about 46 pixels across

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);

    // Dark rim.
    p.setPen(Qt::NoPen);
    p.setBrush(body.darker(260));
    p.drawEllipse(mid, radius, radius);

    // The lamp: its colour flat in the middle, darkening towards the rim.
    QRadialGradient glow(mid, radius - 2);
    glow.setColorAt(0.0, body);
    glow.setColorAt(0.5, body);
    glow.setColorAt(1.0, body.darker(170));
    p.setBrush(glow);
    p.drawEllipse(mid, radius - 2, radius - 2);

    // Lighter band along the bottom.
    QRadialGradient band(QPointF(mid.x(), mid.y() + 30), 24);
    QColor bandColor = body.lighter(150);
    bandColor.setAlpha(0);
    band.setColorAt(0.0, bandColor);
    bandColor.setAlpha(150);
    band.setColorAt(0.55, bandColor);
    bandColor.setAlpha(0);
    band.setColorAt(0.75, bandColor);
    p.setClipRegion(QRegion(QRect(0, s / 2 + 9, s, s)));
    p.setBrush(band);
    p.drawEllipse(mid, radius - 2, radius - 2);
    p.setClipping(false);

    // White reflection at the top.
    QLinearGradient shine(QPointF(0, 5), QPointF(0, 19));
    shine.setColorAt(0.0, QColor(255, 255, 255, 235));
    shine.setColorAt(1.0, QColor(255, 255, 255, 20));
    p.setBrush(shine);
    p.drawEllipse(QRectF(mid.x() - 13, 5, 26, 14));
    p.end();
    return img;
}

} // namespace

bool frmImgLeds::isValidIndex(qint64 index)
{
    return index >= 1 && index <= 9;
}

QPixmap frmImgLeds::imgLED(int index)
{
    // Kept as images: a pixmap must not outlive the application object.
    static std::array<QImage, 9> pictures;
    if (!isValidIndex(index))
        return QPixmap();
    QImage &pic = pictures[index - 1];
    if (pic.isNull())
        pic = drawLamp(kCentre[index - 1]);
    return QPixmap::fromImage(pic);
}

quint32 frmImgLeds::centreColor(int index)
{
    return isValidIndex(index) ? kCentre[index - 1] : 0;
}
