// The analogue gauge of the monitor window: a rounded panel with a caption, a dial face with a
// 120-degree scale in red, yellow, green, yellow and red zones, tick marks, a shaded needle, the
// scale-end labels, the value text under the hub, and two lamps for the lower and upper limit alarm.
// The gauge works on raw readings (bytes 0 to 255); the texts come ready-formatted. While an alarm is
// active the panel flashes red and green every 500 ms.
//
// Properties carry their names: a call with a value sets it (compare first, store and redraw only on
// a change unless noted), Enabled() reads the enabled flag. The colour sets return false, changing
// nothing, for an LED colour index outside 1 to 9.
#pragma once
#include "SurfaceWidget.h"

#include <QPainterPath>
#include <QPixmap>
#include <QPoint>

class LampImage;
class QPainter;
class WinTimer;

class Channel : public SurfaceWidget
{
    Q_OBJECT
public:
    explicit Channel(QWidget *parent = nullptr);

    void ActiveAlarm(qint32 value); // 0 none, 1 lower alarm, 2 upper alarm
    void DrawEnable(bool value);    // true always redraws, changed or not
    void Enabled(bool value);
    bool Enabled() const { return m_enabled; }
    void FlashLower(bool value);
    void FlashUpper(bool value);
    void LowerCaption(const QString &value); // tooltip of the lower lamp
    bool LowerLEDOFFColor(qint32 index);
    bool LowerLEDONColor(qint32 index);
    void LowerState(bool value); // lower lamp lit; no redraw of the dial
    void MeterCaption(const QString &value);
    void MeterFormat(const QString &value); // kept, not used by the drawing
    void MeterLower(quint8 value);
    void MeterMAX(quint8 value); // redraws only when the scale stays valid
    void MeterMAXLabel(const QString &value);
    void MeterMIN(quint8 value); // redraws only when the scale stays valid
    void MeterMINLabel(const QString &value);
    void MeterUnitLabel(const QString &value);
    void MeterUpper(quint8 value);
    void MeterValue(quint8 value);
    void MeterValueLabel(const QString &value);
    void UpperCaption(const QString &value);
    bool UpperLEDOFFColor(qint32 index);
    bool UpperLEDONColor(qint32 index);
    void UpperState(bool value);

    // The angle of a raw value on the scale, in radians counterclockwise from the positive x axis
    // with y pointing up: 150 degrees at MeterMIN, 30 degrees at MeterMAX, straight up for a scale
    // whose maximum is not above its minimum.
    float GetNeedleAngle(quint8 value) const;

    // What the gauge holds and has computed, for the program's readers and for tests.
    struct Layout
    {
        qint32 width = 0, height = 0; // pixels; 0 until the first size change
        QPoint hub;
        float radius = 0, faceMargin = 0;
        qint16 captionFont = 0, valueFont = 0, labelFont = 0;
    };
    const Layout &layout() const { return m_layout; }
    quint8 meterLower() const { return m_meterLower; }
    QString meterCaption() const { return m_meterCaption; }
    quint8 meterMIN() const { return m_meterMIN; }
    quint8 meterMAX() const { return m_meterMAX; }
    QString meterMINLabel() const { return m_meterMINLabel; }
    QString meterMAXLabel() const { return m_meterMAXLabel; }
    quint8 meterValue() const { return m_meterValue; }
    QString meterValueLabel() const { return m_meterValueLabel; }
    QString meterUnitLabel() const { return m_meterUnitLabel; }
    bool lowerState() const { return m_lowerState; }
    bool upperState() const { return m_upperState; }
    qint32 activeAlarm() const { return m_activeAlarm; }
    quint8 meterUpper() const { return m_meterUpper; }
    quint8 warnLower() const { return m_warnLower; }
    quint8 warnUpper() const { return m_warnUpper; }
    float tickStep() const { return m_tickStep; }
    qint16 panelScheme() const { return m_scheme; }
    bool flashTimerOn() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void UserControl_Initialize();
    void UserControl_Paint();
    void UserControl_Resize();
    void tmrAlarmFlash_Timer();

    void DrawMeter(QPainter &dc, QImage &img);
    void DrawScaleZones(QPainter &dc, QPoint hub, float r, float margin);
    void DrawWindow(QPainter &dc, QPoint hub, float r, float margin);
    QPainterPath DrawWindowPath(QPoint hub, float r) const;
    void DrawMeterBand(QPainter &dc, quint32 color, float startAngle, float endAngle, QPoint hub, float r);
    void DrawScaleTicks(QPainter &dc, QPoint hub, float r);
    void DrawMeterLabels(QPainter &dc, QPoint hub, float r);
    void DrawNeedle(QPainter &dc, QImage &img, QPoint hub, float angle, float r);

    bool flashCondition() const;
    bool validScale() const { return m_meterMAX > m_meterMIN; }
    void showLowerLed();
    void showUpperLed();

    // Properties.
    qint32 m_activeAlarm = 0;
    bool m_drawEnable = true;
    bool m_enabled = true;
    bool m_flashLower = true;
    bool m_flashUpper = true;
    bool m_lowerState = false;
    bool m_upperState = false;
    QString m_meterCaption;
    QString m_meterFormat;
    quint8 m_meterLower = 25;
    quint8 m_meterUpper = 230;
    quint8 m_meterMIN = 0;
    quint8 m_meterMAX = 255;
    QString m_meterMINLabel;
    QString m_meterMAXLabel;
    QString m_meterUnitLabel;
    quint8 m_meterValue = 0;
    QString m_meterValueLabel;

    // Drawing state.
    qint16 m_scheme = 0;
    quint8 m_warnLower = 0;
    quint8 m_warnUpper = 0;
    float m_tickStep = 1.0f;
    Layout m_layout;

    WinTimer *tmrAlarmFlash = nullptr;
    LampImage *imgLower = nullptr;
    LampImage *imgUpper = nullptr;
    QPixmap m_lowerOn, m_lowerOff, m_upperOn, m_upperOff;
};
