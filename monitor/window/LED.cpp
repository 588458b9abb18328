/*
 * The captioned indicator, built on SurfaceWidget. Each setter stores its property and calls
 * UserControl_Paint. State and colour changes first swap the lamp child between the ON and OFF
 * pixmaps through showLamp. UserControl_Resize turns the twip size into pixels, derives the
 * caption font height, places the lamp and redraws. UserControl_Paint draws nothing until the
 * first resize has set a pixel width. DrawLED paints the scheme panel and then the caption to the
 * right of the lamp.
 */
#include "LED.h"

#include "WinColor.h"
#include "frmImgLeds.h"
#include "modConvert.h"
#include "modGdiDrawing.h"

#include "LampImage.h"
#include <QPainter>

#include <cmath>

LED::LED(QWidget *parent) : SurfaceWidget(parent)
{
    setDeferWhileHidden(true);
    imgLed = makeLampImage(QStringLiteral("imgLed"), QStringLiteral("Current LED Status"));
    // imgLed must exist before this call, because the colour sets reach showLamp. Their redraws
    // stop early while m_pixelWidth is still 0.
    UserControl_Initialize();
}

void LED::UserControl_Initialize()
{
    m_state = false;
    m_caption = QStringLiteral("State");
    m_enabled = true;
    LEDONColor(frmImgLeds::Green);
    LEDOFFColor(frmImgLeds::Grey);
    // Assigned directly, so no redraw happens here.
    m_scheme = 1;
}

void LED::Caption(const QString &value)
{
    if (value == m_caption)
        return;
    m_caption = value;
    UserControl_Paint();
}

void LED::Enabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    UserControl_Paint();
}

bool LED::LEDOFFColor(qint32 index)
{
    if (!frmImgLeds::isValidIndex(index))
        return false;
    imgOFF = frmImgLeds::imgLED(index);
    showLamp();
    UserControl_Paint();
    return true;
}

bool LED::LEDONColor(qint32 index)
{
    if (!frmImgLeds::isValidIndex(index))
        return false;
    imgON = frmImgLeds::imgLED(index);
    showLamp();
    UserControl_Paint();
    return true;
}

void LED::SchemeColor(quint8 value)
{
    if (value == m_scheme)
        return;
    // The equality check runs before the clamp. For example, 7 while the scheme is 1 passes the
    // check, is stored as 1 and still redraws.
    m_scheme = value > 4 ? 1 : value;
    UserControl_Paint();
}

void LED::State(bool value)
{
    if (value == m_state)
        return;
    m_state = value;
    showLamp();
    UserControl_Paint();
}

void LED::showLamp()
{
    imgLed->setPixmap(m_state ? imgON : imgOFF);
}

void LED::resizeEvent(QResizeEvent *event)
{
    SurfaceWidget::resizeEvent(event);
    UserControl_Resize();
}

void LED::UserControl_Resize()
{
    const qint32 W = widthTwips();
    const qint32 H = heightTwips();
    m_pixelWidth = ConvertTwipsToPixels(W, false);
    m_pixelHeight = ConvertTwipsToPixels(H, true);
    // ToWhole yields nothing when the value cannot be converted, and then the previous font height
    // stays.
    if (const auto f = ToWhole<qint16>(0.5 * m_pixelHeight))
        m_fontHeight = *f;
    // A square lamp 0.6 of the height, centred at 14 % of the width and half the height.
    const auto cx = ToWhole<qint32>(0.14 * W);
    const auto cy = ToWhole<qint32>(0.5 * H);
    const float r = 0.3f * float(H);
    if (cx && cy) {
        // For example, H = 600 and W = 2000 give r = 180, a side of 360, cx = 280, and so a lamp
        // left edge of 100 twips. The left edge and width are kept only when the placement
        // succeeds, and DrawLED uses them to place the caption.
        const double side = 2 * std::abs(r);
        if (placeTwips(imgLed, *cx - r, *cy - r, side, side)) {
            m_lampLeft = *cx - r;
            m_lampWidth = side;
        }
    }
    UserControl_Paint();
}

void LED::UserControl_Paint()
{
    if (m_pixelWidth == 0)
        return;
    imgLed->setEnabled(m_enabled);
    drawSurface(m_pixelWidth, m_pixelHeight, [this](QPainter &dc, QImage &) { DrawLED(dc); });
}

void LED::DrawLED(QPainter &dc)
{
    // Scheme 0 is the disabled panel, whatever scheme is set.
    const qint16 scheme = m_enabled ? m_scheme : 0;
    DrawSchemePanel(dc, 0, 0, m_pixelWidth, m_pixelHeight, scheme, WinColor::FormBack);
    // The caption starts a fifth of a lamp width right of the lamp, its cell centred vertically; a
    // caption longer than the room up to the rim is drawn smaller.
    const auto x = ToWhole<qint32>((m_lampLeft + 1.2 * m_lampWidth) / Twips::PerPixel);
    if (!x)
        return;
    const QString face = QStringLiteral("Arial");
    const qint16 height = FittingFontHeight(m_caption, m_fontHeight, 400, face, m_pixelWidth - PanelRim - *x);
    if (const auto y = ToWhole<qint32>((m_pixelHeight - height) / 2.0))
        DrawTextOut(dc, m_caption, *x, *y, height, 400, face, 0x604040, TextAlignLeftTop);
}
