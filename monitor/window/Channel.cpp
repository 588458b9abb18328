/*
 * Draws a gauge for raw byte readings into the widget's surface and keeps two limit lamps and a
 * flash timer beside it. Property setters store a value and call UserControl_Paint.
 * UserControl_Paint does nothing until UserControl_Resize has measured the widget; after that it
 * sets the panel scheme, the timer and the lamps' enabled state, then draws through DrawMeter.
 * UserControl_Resize derives every size (fonts, dial radius, hub, lamp places) into m_layout,
 * which the drawing methods only read. GetNeedleAngle maps raw values to angles for the layout,
 * the zones, the ticks, the labels and the needle.
 */
#include "Channel.h"

#include "WinColor.h"
#include "WinTimer.h"
#include "frmImgLeds.h"
#include "modConvert.h"
#include "modGdiDrawing.h"

#include "LampImage.h"
#include <QPainter>

#include <cmath>

namespace {

constexpr float kPi = 3.14159f;
const QString kFace = QStringLiteral("Arial");

// Colours of the dial (Windows colour values).
constexpr quint32 kBackground = 0xFFE0D0;
constexpr quint32 kFaceColor = 0xF8F0F0;
constexpr quint32 kFaceBorder = 0xE68C8C;
constexpr quint32 kRed = 0x3030D0;
constexpr quint32 kYellow = 0x30D0D0;
constexpr quint32 kGreen = 0x30D030;
constexpr quint32 kBlack = 0x000000;
constexpr quint32 kCaptionColor = 0x604040;
constexpr quint32 kNeedleFill = 0x646464; // (100, 100, 100)
constexpr quint32 kNeedleEdge = 0x1E1E1E; // (30, 30, 30)
constexpr quint32 kHubLight = 0xB0B0B0;
constexpr quint32 kHubDark = 0x505050;

// Converts the Windows-style colour constants above to Qt colours.
QColor qc(quint32 color)
{
    return WinColor::toQColor(color);
}

int roundInt(double v)
{
    return static_cast<int>(RoundHalfEven(v));
}

// The point at angle a (radians, y up) and distance R from the hub, in whole pixels.
QPoint pointAt(QPoint hub, float a, float R)
{
    // The y term is subtracted because screen y grows downward, so an angle of 90 degrees points
    // straight up from the hub.
    return QPoint(roundInt(hub.x() + R * std::cos(a)), roundInt(hub.y() - R * std::sin(a)));
}

// The square around the circle of radius R about the hub, in whole pixels, for arcs.
QRectF circleBox(QPoint hub, float R)
{
    // Each edge is rounded separately, so the box lines up with the whole-pixel points that
    // pointAt gives on the same circle.
    const int l = roundInt(hub.x() - R), t = roundInt(hub.y() - R);
    const int r = roundInt(hub.x() + R), b = roundInt(hub.y() + R);
    return QRectF(l, t, r - l, b - t);
}

double degrees(float radians)
{
    // Qt's arc angles are in degrees and, like the angles here, run counterclockwise, so only the
    // unit changes.
    return radians * 180.0 / M_PI;
}

} // namespace

Channel::Channel(QWidget *parent) : SurfaceWidget(parent)
{
    setDeferWhileHidden(true);
    // The timer and both lamps must exist before UserControl_Initialize, whose colour setters put
    // pixmaps on the lamps.
    tmrAlarmFlash = new WinTimer(this, 500, false);
    tmrAlarmFlash->setObjectName(QStringLiteral("tmrAlarmFlash"));
    connect(tmrAlarmFlash, &WinTimer::timeout, this, &Channel::tmrAlarmFlash_Timer);
    imgLower = makeLampImage(QStringLiteral("imgLower"), QString());
    imgUpper = makeLampImage(QStringLiteral("imgUpper"), QString());
    UserControl_Initialize();
}

void Channel::UserControl_Initialize()
{
    m_drawEnable = true;
    m_meterCaption = QStringLiteral("Channel");
    imgLower->setToolTip(QStringLiteral("Lower Present"));
    imgUpper->setToolTip(QStringLiteral("Upper Present"));
    m_meterFormat = QStringLiteral("000");
    m_meterMIN = 0;
    m_meterMINLabel = QStringLiteral("0.0");
    m_meterMAX = 255;
    m_meterMAXLabel = QStringLiteral("5.0");
    m_meterLower = 25;
    m_meterUpper = 230;
    m_tickStep = 1.0f;
    m_meterValue = 0;
    m_meterValueLabel = QStringLiteral("0.0");
    m_meterUnitLabel = QStringLiteral("N/A");
    m_flashLower = true;
    m_flashUpper = true;
    m_enabled = true;
    m_lowerState = false;
    m_upperState = false;
    LowerLEDONColor(frmImgLeds::Red);
    LowerLEDOFFColor(frmImgLeds::Grey);
    UpperLEDONColor(frmImgLeds::Red);
    UpperLEDOFFColor(frmImgLeds::Grey);
    // This is called last; m_activeAlarm already holds 0, so it does not repaint.
    ActiveAlarm(0);
}

// --- Properties -------------------------------------------------------------------------------

void Channel::ActiveAlarm(qint32 value)
{
    const bool changed = value != m_activeAlarm;
    m_activeAlarm = value;
    // A repaint re-evaluates flashCondition, so once the widget has a size, changing the alarm
    // starts or stops the flash timer.
    if (changed)
        UserControl_Paint();
}

void Channel::DrawEnable(bool value)
{
    m_drawEnable = value;
    // Turning drawing off skips the repaint; later changes are then stored but not drawn, because
    // UserControl_Paint returns while m_drawEnable is false.
    if (value)
        UserControl_Paint();
}

void Channel::Enabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    UserControl_Paint();
}

void Channel::FlashLower(bool value)
{
    if (value == m_flashLower)
        return;
    m_flashLower = value;
    UserControl_Paint();
}

void Channel::FlashUpper(bool value)
{
    if (value == m_flashUpper)
        return;
    m_flashUpper = value;
    UserControl_Paint();
}

void Channel::LowerCaption(const QString &value)
{
    // The tooltip is the lamp's only caption; nothing is repainted.
    if (imgLower->toolTip() != value)
        imgLower->setToolTip(value);
}

void Channel::UpperCaption(const QString &value)
{
    if (imgUpper->toolTip() != value)
        imgUpper->setToolTip(value);
}

bool Channel::LowerLEDOFFColor(qint32 index)
{
    if (!frmImgLeds::isValidIndex(index))
        return false;
    m_lowerOff = frmImgLeds::imgLED(index);
    // Only the lamp's pixmap is refreshed; the dial is not repainted.
    showLowerLed();
    return true;
}

bool Channel::LowerLEDONColor(qint32 index)
{
    if (!frmImgLeds::isValidIndex(index))
        return false;
    m_lowerOn = frmImgLeds::imgLED(index);
    showLowerLed();
    return true;
}

bool Channel::UpperLEDOFFColor(qint32 index)
{
    if (!frmImgLeds::isValidIndex(index))
        return false;
    m_upperOff = frmImgLeds::imgLED(index);
    showUpperLed();
    return true;
}

bool Channel::UpperLEDONColor(qint32 index)
{
    if (!frmImgLeds::isValidIndex(index))
        return false;
    m_upperOn = frmImgLeds::imgLED(index);
    showUpperLed();
    return true;
}

void Channel::LowerState(bool value)
{
    if (value == m_lowerState)
        return;
    m_lowerState = value;
    showLowerLed();
}

void Channel::UpperState(bool value)
{
    if (value == m_upperState)
        return;
    m_upperState = value;
    showUpperLed();
}

void Channel::showLowerLed()
{
    imgLower->setPixmap(m_lowerState ? m_lowerOn : m_lowerOff);
}

void Channel::showUpperLed()
{
    imgUpper->setPixmap(m_upperState ? m_upperOn : m_upperOff);
}

void Channel::MeterCaption(const QString &value)
{
    if (value == m_meterCaption)
        return;
    m_meterCaption = value;
    UserControl_Paint();
}

void Channel::MeterFormat(const QString &value)
{
    if (value != m_meterFormat)
        m_meterFormat = value;
}

void Channel::MeterLower(quint8 value)
{
    if (value == m_meterLower)
        return;
    m_meterLower = value;
    UserControl_Paint();
}

void Channel::MeterUpper(quint8 value)
{
    if (value == m_meterUpper)
        return;
    m_meterUpper = value;
    UserControl_Paint();
}

void Channel::MeterMAX(quint8 value)
{
    if (value == m_meterMAX)
        return;
    m_meterMAX = value;
    // A scale whose maximum is not above its minimum is stored without a repaint; the next repaint
    // shows the Invalid Scale label.
    if (validScale())
        UserControl_Paint();
}

void Channel::MeterMIN(quint8 value)
{
    if (value == m_meterMIN)
        return;
    m_meterMIN = value;
    if (validScale())
        UserControl_Paint();
}

void Channel::MeterMAXLabel(const QString &value)
{
    if (value == m_meterMAXLabel)
        return;
    m_meterMAXLabel = value;
    UserControl_Paint();
}

void Channel::MeterMINLabel(const QString &value)
{
    if (value == m_meterMINLabel)
        return;
    m_meterMINLabel = value;
    UserControl_Paint();
}

void Channel::MeterUnitLabel(const QString &value)
{
    if (value == m_meterUnitLabel)
        return;
    m_meterUnitLabel = value;
    UserControl_Paint();
}

void Channel::MeterValue(quint8 value)
{
    if (value == m_meterValue)
        return;
    m_meterValue = value;
    UserControl_Paint();
}

void Channel::MeterValueLabel(const QString &value)
{
    if (value == m_meterValueLabel)
        return;
    m_meterValueLabel = value;
    UserControl_Paint();
}

bool Channel::flashTimerOn() const
{
    return tmrAlarmFlash->isEnabled();
}

// --- Angle, layout, flashing ------------------------------------------------------------------

float Channel::GetNeedleAngle(quint8 value) const
{
    // For an invalid scale every value points straight up, at 90 degrees.
    if (!validScale())
        return kPi / 2;
    if (value >= m_meterMAX)
        return kPi / 6;
    // 15.70795 / 6 is 150 degrees in radians, the angle of the scale's low end.
    if (value <= m_meterMIN)
        return 15.70795f / 6;
    const float share = float(value - m_meterMIN) / float(m_meterMAX - m_meterMIN);
    // The share runs from 0 at the minimum to 1 at the maximum and sweeps 120 degrees clockwise
    // from 150. On a 0 to 255 scale, 127 gives a share of 0.498 and an angle of about 1.575
    // radians, nearly straight up.
    return (1.0f - share) * (6.28318f / 3) + kPi / 6;
}

void Channel::resizeEvent(QResizeEvent *event)
{
    SurfaceWidget::resizeEvent(event);
    UserControl_Resize();
}

void Channel::UserControl_Resize()
{
    // A step whose arithmetic fails keeps its old value and the next step runs.
    const qint32 W = widthTwips();
    const qint32 H = heightTwips();
    Layout &L = m_layout;
    L.width = ConvertTwipsToPixels(W, false);
    L.height = ConvertTwipsToPixels(H, true);
    const double h = L.height;

    // Font heights follow the pixel height, capped at 50.
    auto fontHeight = [](double v) { return qint16(qMin(50.0, RoundHalfEven(v))); };
    L.captionFont = fontHeight(0.17 * h);
    L.valueFont = fontHeight(0.17 * h);
    L.labelFont = fontHeight(0.15 * h);

    const qint32 aw = L.width - 6;
    // The room left for the dial is the height less about two caption heights and a 6-pixel
    // margin. For a height of 150, the caption font is 26 and ah is 87.
    const qint32 ah = roundInt(h - 1.1 * (2 * L.captionFont) - 6);
    const float theta = GetNeedleAngle(m_meterMAX);
    // k is the dial's width-to-height ratio. For a valid scale theta is 30 degrees, so k is about
    // 1.505.
    const float k = 2.12f * std::cos(theta) / 1.22f;
    if (ah != 0) {
        // The dial needs about 2.12 r cos(theta) of width and 1.22 r of height.
        if (float(aw) / float(ah) > k)
            L.radius = 0.95f * float(ah) / 1.22f;
        else if (std::cos(theta) != 0.0f)
            L.radius = 0.95f * float(aw) / (2.12f * std::cos(theta));
    }
    // The face margin follows the radius, even when the radius kept its old value.
    L.faceMargin = 0.06f * L.radius;

    const auto hx = ToWhole<qint32>(0.5 * L.width);
    // The hub sits below mid-height by a share of the radius, raised by half a value font, which
    // leaves room for the value text drawn under it.
    const auto hy = ToWhole<qint32>(0.57 * h + 0.45 * double(L.radius) - 0.5 * L.valueFont);
    if (hx && hy)
        L.hub = QPoint(*hx, *hy);

    // The limit lamps sit mirrored in the upper corners, placed in twips.
    const double s = 0.07 * H;
    // For W 3000 and H 2000 twips: s is 140, the lower lamp spans 320 to 600 across and the upper
    // one 2400 to 2680, each 320 twips from its side.
    const double lowerLeft = RoundHalfEven(0.2 * W) - 2 * s;
    const double top = RoundHalfEven(0.2 * H);
    const double side = 2 * std::abs(s);
    placeTwips(imgLower, lowerLeft, top, side, side);
    placeTwips(imgUpper, W - (lowerLeft + side), top, side, side);

    UserControl_Paint();
}

bool Channel::flashCondition() const
{
    // Alarm 0 never flashes, alarms 1 and 2 flash only when their own flag is set, and any other
    // nonzero value flashes.
    if (m_activeAlarm == 0)
        return false;
    if (m_activeAlarm == 1 && !m_flashLower)
        return false;
    if (m_activeAlarm == 2 && !m_flashUpper)
        return false;
    return true;
}

void Channel::tmrAlarmFlash_Timer()
{
    if (m_activeAlarm == 1 || m_activeAlarm == 2) {
        // The scheme alternates between 1 and 3 on each tick; the repaint below keeps it because
        // the flash condition still holds.
        m_scheme = m_scheme == 3 ? 1 : 3;
    } else {
        // For any other alarm value the timer stops and the scheme resets; the repaint below then
        // sets the timer again from flashCondition.
        tmrAlarmFlash->setEnabled(false);
        m_scheme = 1;
    }
    UserControl_Paint();
}

void Channel::UserControl_Paint()
{
    if (!m_drawEnable || m_layout.width == 0)
        return;
    // Panel colour, flash timer and limit lamps follow the state at once, also while the drawing
    // itself waits for the window to be shown.
    const bool flashing = flashCondition();
    // A running flash keeps whatever scheme the timer last set; otherwise the panel returns to
    // scheme 1.
    if (!flashing)
        m_scheme = 1;
    // A disabled gauge is drawn with scheme 0 even while flashing. The timer keeps running, and
    // each tick's repaint sets scheme 0 again.
    if (!m_enabled)
        m_scheme = 0;
    tmrAlarmFlash->setEnabled(flashing);
    imgLower->setEnabled(m_enabled);
    imgUpper->setEnabled(m_enabled);
    drawSurface(m_layout.width, m_layout.height, [this](QPainter &dc, QImage &img) { DrawMeter(dc, img); });
}

// --- Drawing ----------------------------------------------------------------------------------

void Channel::DrawMeter(QPainter &dc, QImage &img)
{
    const Layout &L = m_layout;
    const QPoint hub = L.hub;
    const float r = L.radius;
    const float d = L.faceMargin;

    DrawSchemePanel(dc, 0, 0, L.width, L.height, m_scheme, kBackground);
    // The zones are drawn first so that the value text, the needle and the small-dial labels are
    // drawn over them.
    DrawScaleZones(dc, hub, r, d);
    // On a large dial the end labels lie under the needle; on a small one over it, to stay legible.
    if (r > 55)
        DrawMeterLabels(dc, hub, r);
    // The caption and the value stay inside the panel's rim, drawn smaller when they are long.
    DrawTextWithin(dc, m_meterCaption, roundInt(L.width / 2.0), 3, L.captionFont, 700, kFace, kCaptionColor,
                   TextAlignCenterTop, PanelRim, L.width - PanelRim);
    DrawTextWithin(dc, m_meterValueLabel + QLatin1Char(' ') + m_meterUnitLabel, roundInt(L.width / 2.0),
                   roundInt(hub.y() + 0.1 * r + d), L.valueFont, 700, kFace, kBlack, TextAlignCenterTop,
                   PanelRim, L.width - PanelRim);
    DrawNeedle(dc, img, hub, GetNeedleAngle(m_meterValue), r);
    if (r <= 55)
        DrawMeterLabels(dc, hub, r);
}

QPainterPath Channel::DrawWindowPath(QPoint hub, float r) const
{
    const float aR = GetNeedleAngle(m_meterMAX);
    const float aL = GetNeedleAngle(m_meterMIN);
    const float hr = 0.1f * r;
    // The face steps out square at both ends of the scale to make room for the end labels.
    const float ri = 0.8f * r - float(m_layout.labelFont) / std::sin(aR);
    const QPoint p1 = pointAt(hub, aR, hr), p2 = pointAt(hub, aR, r), p3 = pointAt(hub, aL, r);
    const QPoint p4 = pointAt(hub, aL, hr), p5 = pointAt(hub, aR, ri), p6 = pointAt(hub, aL, ri);

    QPainterPath path(p1);
    path.lineTo(p5);
    // From p5 the outline runs out horizontally to below the scale's outer end, then up to it,
    // forming the square step.
    path.lineTo(p2.x(), p5.y());
    path.lineTo(p2);
    path.arcTo(circleBox(hub, r), degrees(aR), degrees(aL - aR)); // over the top
    path.lineTo(p3.x(), p6.y());
    path.lineTo(p6);
    path.lineTo(p4);
    // The hub arc sweeps 240 degrees counterclockwise from the low end back to the high end, round
    // the side away from the scale.
    path.arcTo(circleBox(hub, hr), degrees(aL), degrees(aR + 2 * kPi - aL)); // round the bottom of the hub
    path.closeSubpath();
    return path;
}

void Channel::DrawWindow(QPainter &dc, QPoint hub, float r, float margin)
{
    if (!validScale())
        return;
    // For a margin of 6 (radius 100): b is 2, band is 14 and grow is 12. The border pen is 16 wide
    // and reaches 8 pixels outside the outline, while the face reaches 6, leaving a 2-pixel
    // border.
    const int b = qMax(1, roundInt(0.25 * margin));
    const int band = roundInt(2.0 * margin + b); // the band drawn around the outline
    const int grow = roundInt(2.0 * margin);     // how far the face reaches past the outline, doubled
    const QPainterPath outline = DrawWindowPath(hub, r);

    dc.save();
    // The border is the outer edge line of the band: from grow / 2 to (band + b) / 2 outside the
    // outline once the face, grown by grow / 2, covers everything inside it.
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(qc(kFaceBorder), band + b, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    dc.drawPath(outline);
    dc.setBrush(qc(kFaceColor));
    if (grow > 0)
        dc.setPen(QPen(qc(kFaceColor), grow, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        dc.setPen(Qt::NoPen);
    // Drawing the face after the border hides the border's inner half and covers everything inside
    // the outline.
    dc.drawPath(outline);
    dc.restore();
}

void Channel::DrawScaleZones(QPainter &dc, QPoint hub, float r, float margin)
{
    if (validScale())
        DrawWindow(dc, hub, r, margin);

    // The thresholds are put in order and kept inside the scale; the stored values change with them.
    m_meterUpper = qMax(m_meterLower, m_meterUpper);
    if (m_meterUpper >= m_meterMAX && m_meterMAX >= 1)
        m_meterUpper = m_meterMAX - 1;
    if (m_meterLower <= m_meterMIN && m_meterMIN <= 254)
        m_meterLower = m_meterMIN + 1;

    // Warning bounds between the thresholds; they keep their old values when they cannot be formed.
    auto bound = [&](quint8 divisor, quint8 &out) {
        if (m_meterUpper < m_meterLower || divisor == 0)
            return;
        // The result is lower + (upper - lower) * divisor / MAX. With the defaults, the two bounds
        // come to about 45.1 and 209.9 before being made whole, splitting 25 to 230 into yellow,
        // green and yellow.
        const double ratio = double(m_meterMAX) / double(divisor);
        if (ratio == 0)
            return;
        if (const auto v = ToWhole<quint8>(m_meterLower + (m_meterUpper - m_meterLower) / ratio))
            out = *v;
    };
    bound(m_meterLower, m_warnLower);
    bound(m_meterUpper, m_warnUpper);

    auto angle = [this](quint8 v) { return GetNeedleAngle(v); };
    // Higher values have smaller angles, so each band runs from its higher bound's angle to its
    // lower bound's. DrawMeterBand skips an empty or inverted zone.
    DrawMeterBand(dc, kRed, angle(m_meterMAX), angle(m_meterUpper), hub, r);
    DrawMeterBand(dc, kYellow, angle(m_meterUpper), angle(m_warnUpper), hub, r);
    DrawMeterBand(dc, kGreen, angle(m_warnUpper), angle(m_warnLower), hub, r);
    DrawMeterBand(dc, kYellow, angle(m_warnLower), angle(m_meterLower), hub, r);
    DrawMeterBand(dc, kRed, angle(m_meterLower), angle(m_meterMIN), hub, r);
    DrawScaleTicks(dc, hub, r);
}

void Channel::DrawMeterBand(QPainter &dc, quint32 color, float startAngle, float endAngle, QPoint hub,
                            float r)
{
    if (!(startAngle < endAngle))
        return;
    const float inner = 0.8f * r;
    const float sweep = endAngle - startAngle;
    // On a 0 to 255 scale one raw unit is about 0.0082 radians. A one-unit zone is therefore
    // closed with lines, and a two-unit zone with arcs.
    const bool arcs = sweep >= 0.016f; // a very narrow zone is closed with straight lines

    QPainterPath path(pointAt(hub, startAngle, inner));
    path.lineTo(pointAt(hub, startAngle, r));
    if (arcs)
        path.arcTo(circleBox(hub, r), degrees(startAngle), degrees(sweep));
    else
        path.lineTo(pointAt(hub, endAngle, r));
    path.lineTo(pointAt(hub, endAngle, inner));
    if (arcs)
        path.arcTo(circleBox(hub, inner), degrees(endAngle), -degrees(sweep));
    else
        path.lineTo(pointAt(hub, startAngle, inner));
    path.closeSubpath();

    dc.save();
    dc.setPen(QPen(qc(kBlack), 1));
    dc.setBrush(qc(color));
    dc.drawPath(path);
    dc.restore();
}

void Channel::DrawScaleTicks(QPainter &dc, QPoint hub, float r)
{
    dc.save();
    dc.setPen(QPen(qc(kBlack), 1));
    // The step is a fifth of the larger scale end. A 0 to 255 scale gives 51, with ticks at 51,
    // 102, 153 and 204; a 100 to 200 scale gives 40, with ticks at 140 and 180.
    m_tickStep = float(qMax(m_meterMAX, m_meterMIN)) / 5.0f;
    // No tick stands at either end of the scale.
    for (float v = m_meterMIN; v < m_meterMAX; v += m_tickStep) {
        if (v > m_meterMIN) {
            if (const auto value = ToWhole<quint8>(v)) {
                const float a = GetNeedleAngle(*value);
                // Each tick runs from the zones' inner edge at 0.8 r a short way into them.
                dc.drawLine(pointAt(hub, a, 0.8f * r), pointAt(hub, a, 0.85f * r));
            }
        }
    }
    dc.restore();
}

void Channel::DrawMeterLabels(QPainter &dc, QPoint hub, float r)
{
    const float aMin = GetNeedleAngle(m_meterMIN);
    const int x = roundInt(hub.x() + 0.8 * r * std::cos(aMin));
    // The labels sit 0.8 r out along the end angles, 2 pixels below that point. The maximum label
    // reuses this y because both ends are at the same height.
    const int y = roundInt(hub.y() - 0.8 * r * std::sin(aMin) + 2);
    const bool valid = validScale();
    const double right = m_layout.width - PanelRim;
    // An invalid scale shows only the Invalid Scale text, at the minimum label's place.
    DrawTextWithin(dc, valid ? m_meterMINLabel : QStringLiteral("Invalid Scale"), x, y, m_layout.labelFont,
                   400, kFace, kBlack, TextAlignCenterTop, PanelRim, right);
    if (valid) {
        const float aMax = GetNeedleAngle(m_meterMAX);
        DrawTextWithin(dc, m_meterMAXLabel, roundInt(hub.x() + 0.8 * r * std::cos(aMax)), y,
                       m_layout.labelFont, 400, kFace, kBlack, TextAlignCenterTop, PanelRim, right);
    }
}

void Channel::DrawNeedle(QPainter &dc, QImage &img, QPoint hub, float angle, float r)
{
    // The needle reaches past the zones' outer edge to 1.05 r. Its base, 4 percent of its length,
    // lies across the hub at right angles to the needle.
    const float length = 1.05f * r;
    const float base = 0.04f * length;
    const QPoint a = pointAt(hub, angle + kPi / 2, base / 2);
    const QPoint tip = pointAt(hub, angle, length);
    const QPoint b = pointAt(hub, angle - kPi / 2, base / 2);

    dc.save();
    QPainterPath needle(a);
    needle.lineTo(tip);
    needle.lineTo(b);
    needle.closeSubpath();
    dc.fillPath(needle, qc(kNeedleFill));

    // Smooth edges drawn pixel by pixel over the filled needle.
    const quint32 edge = MakeQuad(30, 30, 30, 255);
    // These calls take the surface image, not the painter, and trace both long sides of the
    // triangle filled above.
    DrawAntiAliasedLine(img, a, tip, edge, 1);
    DrawAntiAliasedLine(img, tip, b, edge, 1);

    // The hub: a sphere lit from the upper left, outlined in the needle's edge colour.
    const float hr = 0.1f * r;
    QPainterPath hubPath;
    hubPath.addEllipse(circleBox(hub, hr));
    const QRect box = RegionBox(hubPath);
    if (!box.isEmpty()) {
        // The gradient's centre lies a quarter of the way into the hub's box from its top-left
        // corner, and its radius is three quarters of the box width, so the light falls from the
        // upper left.
        const int cx = roundInt(box.left() + 0.25 * box.width());
        const int cy = roundInt(box.top() + 0.25 * box.height());
        FillRegionRadialGradient(img, hubPath, cx, cy, 0.75 * box.width(), kHubLight, kHubDark);
    }
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(qc(kNeedleEdge), 1));
    // The outline is drawn after the gradient fill so that it stays visible.
    dc.drawPath(hubPath);
    dc.restore();
}
