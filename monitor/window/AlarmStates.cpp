/*
 * Keeps nine alarm lamps and their captions and draws them on a scheme-coloured panel. Each setter
 * checks its index, stores the new value and, only on a change, calls UserControl_Paint.
 * UserControl_Paint returns early until a resize has given the widget a pixel width, so calls made
 * during construction only store state. UserControl_Resize places the lamp widgets in twips and
 * records their rectangles, and DrawAlarms reads those rectangles to put each caption beside its
 * lamp. The ON and OFF pixmaps are shared by all lamps and are reapplied to the lamps in the
 * matching state whenever a colour changes.
 */
#include "AlarmStates.h"

#include "WinColor.h"
#include "frmImgLeds.h"
#include "modConvert.h"
#include "modGdiDrawing.h"

#include "LampImage.h"
#include <QPainter>

#include <array>
#include <cmath>
#include <optional>

AlarmStates::AlarmStates(QWidget *parent) : SurfaceWidget(parent)
{
    setDeferWhileHidden(true);
    UserControl_Initialize();
}

void AlarmStates::UserControl_Initialize()
{
    // The lamps must exist before the colour setters below run, because those setters put pixmaps
    // on them.
    for (int i = 0; i < AlarmCount; ++i) {
        imgAlarm[i] =
            makeLampImage(QStringLiteral("imgAlarm(%1)").arg(i), QStringLiteral("Current LED Status"));
        m_states[i] = false;
        m_captions[i] = QStringLiteral("Alarm #") + QString::number(i + 1);
        m_alarmEnabled[i] = false;
    }
    m_enabled = true;
    // No lamp is on yet, so this only stores the ON pixmap; the OFF call next gives every lamp its
    // pixmap.
    AlarmsONColor(frmImgLeds::Green);
    AlarmsOFFColor(frmImgLeds::Grey);
    m_scheme = 1;
}

bool AlarmStates::AlarmCaption(int index, const QString &value)
{
    if (!validIndex(index))
        return false;
    if (value != m_captions[index]) {
        m_captions[index] = value;
        UserControl_Paint();
    }
    return true;
}

bool AlarmStates::AlarmEnabled(int index, bool value)
{
    if (!validIndex(index))
        return false;
    if (value != m_alarmEnabled[index]) {
        m_alarmEnabled[index] = value;
        UserControl_Paint();
    }
    return true;
}

bool AlarmStates::AlarmsOFFColor(qint32 index)
{
    if (!frmImgLeds::isValidIndex(index))
        return false;
    imgOFF = frmImgLeds::imgLED(index);
    for (int i = 0; i < AlarmCount; ++i)
        if (!m_states[i])
            imgAlarm[i]->setPixmap(imgOFF);
    UserControl_Paint();
    return true;
}

bool AlarmStates::AlarmsONColor(qint32 index)
{
    if (!frmImgLeds::isValidIndex(index))
        return false;
    imgON = frmImgLeds::imgLED(index);
    for (int i = 0; i < AlarmCount; ++i)
        if (m_states[i])
            imgAlarm[i]->setPixmap(imgON);
    UserControl_Paint();
    return true;
}

bool AlarmStates::AlarmState(int index, bool value)
{
    if (!validIndex(index))
        return false;
    if (value != m_states[index]) {
        m_states[index] = value;
        // Only this lamp's pixmap is swapped, using whichever ON or OFF pixmap the colour setters
        // last stored.
        imgAlarm[index]->setPixmap(value ? imgON : imgOFF);
        UserControl_Paint();
    }
    return true;
}

void AlarmStates::Enabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    UserControl_Paint();
}

void AlarmStates::SchemeColor(quint8 value)
{
    if (value == m_scheme)
        return;
    // The comparison uses the raw value, so setting 7 while the scheme is 1 still stores 1 and
    // repaints.
    m_scheme = value > 4 ? 1 : value;
    UserControl_Paint();
}

void AlarmStates::resizeEvent(QResizeEvent *event)
{
    SurfaceWidget::resizeEvent(event);
    UserControl_Resize();
}

void AlarmStates::UserControl_Resize()
{
    const qint32 W = widthTwips();
    const qint32 H = heightTwips();
    m_pixelWidth = ConvertTwipsToPixels(W, false);
    m_pixelHeight = ConvertTwipsToPixels(H, true);
    // Captions are 0.11 of the pixel height tall; a height that cannot be made whole keeps the
    // previous one.
    if (const auto f = ToWhole<qint16>(0.11 * m_pixelHeight))
        m_fontHeight = *f;
    // Nine square lamps, each a tenth of the height, stacked without gaps from 0.05 of the height.
    const float d = std::abs(0.05f * float(H));
    const auto top0 = ToWhole<qint32>(d);
    const auto left0 = ToWhole<qint32>(d);
    if (top0 && left0) {
        for (int i = 0; i < AlarmCount; ++i) {
            // For a height of 3000 twips, d is 150: lamp 0 spans 150 to 450 and lamp 8 spans 2550
            // to 2850. A lamp whose placement fails keeps its old rectangle.
            const QRectF lamp(*left0, *top0 + 2.0 * d * i, 2.0 * d, 2.0 * d);
            if (placeTwips(imgAlarm[i], lamp.left(), lamp.top(), lamp.width(), lamp.height()))
                m_lampTwips[i] = lamp;
        }
    }
    UserControl_Paint();
}

void AlarmStates::UserControl_Paint()
{
    // The pixel width is zero until the first resize, so nothing is drawn before a size is known.
    if (m_pixelWidth == 0)
        return;
    drawSurface(m_pixelWidth, m_pixelHeight, [this](QPainter &dc, QImage &) { DrawAlarms(dc); });
}

void AlarmStates::DrawAlarms(QPainter &dc)
{
    // A disabled panel is drawn with scheme 0, whatever scheme is stored.
    DrawSchemePanel(dc, 0, 0, m_pixelWidth, m_pixelHeight, m_enabled ? m_scheme : 0, WinColor::FormBack);
    const QString face = QStringLiteral("Arial");
    std::array<std::optional<qint32>, AlarmCount> lefts;
    // The captions share one height, smaller when one of them is longer than the room up to the rim.
    qint16 height = m_fontHeight;
    for (int i = 0; i < AlarmCount; ++i) {
        const QRectF &lamp = m_lampTwips[i];
        // The caption starts at the lamp's right edge, converted from twips to pixels, plus a gap
        // of 0.05 of the width.
        lefts[i] = ToWhole<qint32>((lamp.left() + lamp.width()) / Twips::PerPixel + 0.05 * m_pixelWidth);
        if (lefts[i])
            height = FittingFontHeight(m_captions[i], height, 700, face, m_pixelWidth - PanelRim - *lefts[i]);
    }
    for (int i = 0; i < AlarmCount; ++i) {
        // A programmed alarm's caption is dark; the others are faded, a darker grey on the grey panel.
        const quint32 color = m_alarmEnabled[i] ? 0x604040 : (m_enabled ? 0xE0E0E0 : 0xA0A0A0);
        // Rows are a tenth of the pixel height apart and start 0.04 down, near the lamps' start at
        // 0.05 of the height.
        const auto y = ToWhole<qint32>(0.04 * m_pixelHeight + 0.1 * m_pixelHeight * i);
        if (lefts[i] && y)
            DrawTextOut(dc, m_captions[i], *lefts[i], *y, height, 700, face, color, TextAlignLeftTop);
    }
}
