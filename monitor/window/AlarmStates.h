// The monitor window's panel of the unit's nine programmable alarm sequences: a column of nine
// lamps, alarm 1 at the top, each with its caption to its right, on a rounded panel.
//
// Properties carry their names: a call with a value sets it. An alarm index outside 0 to 8, or an
// LED colour index outside 1 to 9, makes the set return false and changes nothing.
#pragma once
#include "SurfaceWidget.h"

#include <QPixmap>
#include <array>

class LampImage;
class QPainter;

class AlarmStates : public SurfaceWidget
{
    Q_OBJECT
public:
    static constexpr int AlarmCount = 9;

    explicit AlarmStates(QWidget *parent = nullptr);

    bool AlarmCaption(int index, const QString &value);
    bool AlarmEnabled(int index, bool value); // true draws the caption dark, false faded
    bool AlarmsOFFColor(qint32 index);        // redraws at every set
    bool AlarmsONColor(qint32 index);         // redraws at every set
    bool AlarmState(int index, bool value);
    void Enabled(bool value);
    void SchemeColor(quint8 value); // a value above 4 is taken as 1

    qint16 schemeNumber() const { return m_scheme; }
    bool Enabled() const { return m_enabled; }
    bool alarmState(int index) const { return validIndex(index) && m_states[index]; }
    QString alarmCaption(int index) const { return validIndex(index) ? m_captions[index] : QString(); }
    bool alarmEnabled(int index) const { return validIndex(index) && m_alarmEnabled[index]; }
    qint16 fontHeight() const { return m_fontHeight; }
    // Lamp i's place in twips, as the layout set it.
    QRectF lampTwips(int index) const { return m_lampTwips[index]; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void UserControl_Initialize();
    void UserControl_Paint();
    void UserControl_Resize();
    void DrawAlarms(QPainter &dc);
    static bool validIndex(int index) { return index >= 0 && index < AlarmCount; }

    std::array<bool, AlarmCount> m_states{};
    std::array<QString, AlarmCount> m_captions;
    std::array<bool, AlarmCount> m_alarmEnabled{};
    std::array<QRectF, AlarmCount> m_lampTwips;
    bool m_enabled = true;
    qint16 m_scheme = 1;
    qint32 m_pixelWidth = 0;
    qint32 m_pixelHeight = 0;
    qint16 m_fontHeight = 0;

    std::array<LampImage *, AlarmCount> imgAlarm{};
    QPixmap imgON, imgOFF;
};
